#pragma once
// Translates Qt key events into the character codes a classic Windows text
// box hands its KeyPress handler. The code comes from the key and the
// modifiers, not from the event's text, which differs between platforms and
// between real and synthesised events.

#include "identity/idrules.h"

#include <optional>
#include <QChar>
#include <Qt>

class QKeyEvent;

namespace window {

// The character code the key produces, or nothing for a key that produces no
// character (arrows, Home, End, Delete, Tab, function keys) and for the
// standard editing shortcuts (copy, cut, paste, select all, undo, redo),
// which the box handles itself.
std::optional<identity::KeyCode> classicKeyCode(int key, Qt::KeyboardModifiers modifiers);
std::optional<identity::KeyCode> classicKeyCode(const QKeyEvent &event);

// The character code typing c produces, for characters that arrive as text
// (pasted, dropped, committed by an input method). A full-width form counts
// as the key it stands for: "２" types 2, "Ｘ" types X, the ideographic space
// a space.
identity::KeyCode classicKeyCode(QChar c);

} // namespace window
