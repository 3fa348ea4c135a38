#include "window/pasteastyping.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace window {

PasteAsTyping::PasteAsTyping(QLineEdit *box, TypeFn type) : QObject(box), box_(box), type_(std::move(type))
{
    box_->installEventFilter(this);
}

bool PasteAsTyping::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != box_ || box_->isReadOnly())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return pasteShortcut(*static_cast<QKeyEvent *>(event));
    case QEvent::ContextMenu:
        return contextMenu(*static_cast<QContextMenuEvent *>(event));
    case QEvent::MouseButtonRelease:
        return middleClick(*static_cast<QMouseEvent *>(event));
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return dragOrDrop(event);
    default:
        return false;
    }
}

bool PasteAsTyping::pasteShortcut(const QKeyEvent &event)
{
    if (!event.matches(QKeySequence::Paste))
        return false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    // As the box does on X11: Ctrl+Shift+Insert pastes the selection.
    const bool selection = event.key() == Qt::Key_Insert
                           && event.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)
                           && clipboard->supportsSelection();
    type_(clipboard->text(selection ? QClipboard::Selection : QClipboard::Clipboard));
    return true;
}

bool PasteAsTyping::contextMenu(const QContextMenuEvent &event)
{
    QMenu *menu = box_->createStandardContextMenu();
    if (!menu)
        return false;
    // The box's menu names each action's shortcut after a tab; its Paste
    // action is the one that shows the paste shortcut.
    const QString pasteShortcut = u'\t' + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction *action : menu->actions()) {
        if (action->text().endsWith(pasteShortcut)) {
            action->disconnect(box_);
            connect(action, &QAction::triggered, this, [this] { type_(QGuiApplication::clipboard()->text()); });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event.globalPos());
    return true;
}

bool PasteAsTyping::middleClick(const QMouseEvent &event)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (event.button() != Qt::MiddleButton || !clipboard->supportsSelection())
        return false;
    // As the box does: the press put the cursor where the click was; the
    // paste goes there, replacing nothing.
    box_->deselect();
    type_(clipboard->text(QClipboard::Selection));
    return true;
}

bool PasteAsTyping::dragOrDrop(QEvent *event)
{
    auto *drag = static_cast<QDropEvent *>(event);
    const QMimeData *data = drag->mimeData();
    // Files are not text for the box, whatever names they carry; the window
    // may take them.
    if (data->hasUrls()) {
        drag->ignore();
        return true;
    }
    if (event->type() != QEvent::Drop || !data->hasText())
        return false;
    // The box's own text moved within it brings nothing new: the box moves it.
    if (drag->source() == box_ && drag->dropAction() == Qt::MoveAction)
        return false;
    // As the box does: the text goes where it was dropped, replacing nothing.
    box_->setCursorPosition(box_->cursorPositionAt(drag->position().toPoint()));
    drag->acceptProposedAction();
    type_(data->text());
    // The box showed a drop caret while the drag moved over it; it hides it
    // when the drag leaves.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(box_, &leave);
    return true;
}

} // namespace window
