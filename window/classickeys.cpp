#include "window/classickeys.h"

#include <QKeyEvent>
#include <QKeySequence>

namespace window {
namespace {

constexpr QKeySequence::StandardKey kEditingShortcuts[] = {
    QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
    QKeySequence::SelectAll, QKeySequence::Undo, QKeySequence::Redo,
};

} // namespace

std::optional<identity::KeyCode> classicKeyCode(int key, Qt::KeyboardModifiers modifiers)
{
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier) || modifiers.testFlag(Qt::MetaModifier);

    switch (key) {
    case Qt::Key_Backspace: return identity::kBackspace;
    case Qt::Key_Return:
    case Qt::Key_Enter: return identity::KeyCode(13);
    case Qt::Key_Escape: return identity::KeyCode(27);
    default: break;
    }
    if (alt)
        return std::nullopt; // menu accelerators, no character
    if (control) {
        // Ctrl+letter produces the control codes 1 to 26.
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            return identity::KeyCode(key - Qt::Key_A + 1);
        return std::nullopt;
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return identity::KeyCode(shift ? key : key - Qt::Key_A + 'a');
    // Every other printable key reports the code of the character it types;
    // special keys live above the character range.
    if (key >= Qt::Key_Space && key <= 0xFFFF)
        return identity::KeyCode(static_cast<std::int16_t>(key));
    return std::nullopt;
}

std::optional<identity::KeyCode> classicKeyCode(const QKeyEvent &event)
{
    for (QKeySequence::StandardKey shortcut : kEditingShortcuts) {
        if (event.matches(shortcut))
            return std::nullopt;
    }
    // A character the keyboard map has no key for (composed or remapped
    // input) arrives as an unknown key; only its text tells what it types.
    if ((event.key() == Qt::Key_unknown || event.key() == 0) && !event.text().isEmpty()
        && event.text().at(0).isPrint())
        return classicKeyCode(event.text().at(0));
    return classicKeyCode(event.key(), event.modifiers());
}

identity::KeyCode classicKeyCode(QChar c)
{
    char16_t u = c.unicode();
    if (u >= 0xFF01 && u <= 0xFF5E) // full-width forms of ASCII 0x21 to 0x7E
        u = char16_t(u - 0xFEE0);
    else if (u == 0x3000) // ideographic space
        u = u' ';
    return static_cast<identity::KeyCode>(static_cast<std::int16_t>(u));
}

} // namespace window
