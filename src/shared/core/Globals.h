#pragma once
// The flag the console's windows share: one of its modal windows is loaded.

inline bool ModalWindowOpen = false; // the viewer, About box, settings dialog or tools window is loaded
