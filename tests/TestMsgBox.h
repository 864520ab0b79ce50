#pragma once
// The message boxes a test meets: each one recorded in order and answered without a window.
#include "platform/core/MsgBox.h"

#include <QList>
#include <QStringList>

// The boxes shown while it listens, in order. A box with only OK is answered OK; a question gets
// the first of `answers` still waiting, else `answer`.
class BoxRecorder : public QList<MsgBox::Request>
{
public:
    MsgBox::Answer answer = MsgBox::AnswerNo;
    QList<MsgBox::Answer> answers;

    explicit BoxRecorder(MsgBox::Answer toQuestions = MsgBox::AnswerNo) { Listen(toQuestions); }
    ~BoxRecorder() { MsgBox::SetHandler({}); }
    BoxRecorder(const BoxRecorder &) = delete;
    BoxRecorder &operator=(const BoxRecorder &) = delete;

    // Forgets the boxes seen and the answers chosen, and takes the boxes over again (after a test
    // handed them to a handler of its own).
    void Listen(MsgBox::Answer toQuestions = MsgBox::AnswerNo)
    {
        clear();
        answers.clear();
        answer = toQuestions;
        MsgBox::SetHandler([this](const MsgBox::Request &r) {
            append(r);
            if (r.buttons == MsgBox::Ok)
                return MsgBox::AnswerOk;
            return answers.isEmpty() ? answer : answers.takeFirst();
        });
    }

    QStringList texts() const
    {
        QStringList out;
        for (const MsgBox::Request &r : *this)
            out << r.text;
        return out;
    }
};
