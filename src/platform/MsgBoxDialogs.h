#pragma once
// The message and input boxes as dialogs, with French buttons.

namespace MsgBox {

// Makes MsgBox::Show and MsgBox::Input show dialogs (a test handler still comes first).
void UseDialogs();

} // namespace MsgBox
