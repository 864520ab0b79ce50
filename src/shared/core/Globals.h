#pragma once
// Whether one of the console's modal windows (the viewer, the About box, the settings dialog, the tools
// window) is loaded: the tray's popup menu stays closed meanwhile.

// One window's part in ModalWindowOpen. Windows open over each other (the viewer, the About box and the
// settings over the tools window): the flag stays true until the last of them is unloaded, and a window
// that goes without its unloading takes its part with it.
class ModalWindowMark
{
public:
    ModalWindowMark() = default;
    ModalWindowMark(const ModalWindowMark &) = delete;
    ModalWindowMark &operator=(const ModalWindowMark &) = delete;
    ~ModalWindowMark() { Set(false); }

    // Loaded or unloaded; setting the same state twice counts once.
    void Set(bool loaded)
    {
        if (loaded == m_loaded)
            return;
        m_loaded = loaded;
        s_loaded += loaded ? 1 : -1;
    }
    static bool AnyLoaded() { return s_loaded > 0; }

private:
    bool m_loaded = false;
    static inline int s_loaded = 0;
};

inline bool ModalWindowOpen()
{
    return ModalWindowMark::AnyLoaded();
}
