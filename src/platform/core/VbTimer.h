#pragma once
// A timer whose interval also says whether it runs: 0 stops it, any other value (re)starts it.
#include <QObject>
#include <QTimer>

class VbTimer : public QObject
{
    Q_OBJECT
public:
    explicit VbTimer(QObject *parent = nullptr) : QObject(parent)
    {
        connect(&m_timer, &QTimer::timeout, this, &VbTimer::Timer);
    }
    int Interval() const { return m_timer.isActive() ? m_timer.interval() : 0; }
    void SetInterval(int ms)
    {
        if (ms <= 0) {
            m_timer.stop();
            return;
        }
        m_timer.start(ms);
    }

Q_SIGNALS:
    void Timer();

private:
    QTimer m_timer;
};
