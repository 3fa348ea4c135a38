#include "window/statusline.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>

namespace {

class StatusLineAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit StatusLineAccessible(StatusLine *line) : QAccessibleWidget(line, QAccessible::StatusBar) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return shown();
        return QAccessibleWidget::text(t);
    }

    // The status text, read-only and never selected.
    QString text(int startOffset, int endOffset) const override
    {
        const QString s = shown();
        startOffset = qBound(0, startOffset, int(s.size()));
        endOffset = endOffset < 0 ? int(s.size()) : qBound(startOffset, endOffset, int(s.size()));
        return s.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(shown().size()); }
    void selection(int, int *startOffset, int *endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void scrollToSubstring(int, int) override {}

    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

    // Character boxes for magnifiers: the label shows one line, centred.
    QRect characterRect(int offset) const override
    {
        const QString s = shown();
        if (offset < 0 || offset >= s.size())
            return QRect();
        const QFontMetrics fm(label()->font());
        const QRect area = label()->contentsRect();
        const int left = area.center().x() - fm.horizontalAdvance(s) / 2 + 1;
        const QRect box(left + fm.horizontalAdvance(s.left(offset)), area.center().y() - fm.height() / 2,
                        fm.horizontalAdvance(s.at(offset)), fm.height());
        return QRect(label()->mapToGlobal(box.topLeft()), box.size());
    }

    int offsetAtPoint(const QPoint &point) const override
    {
        for (int i = 0; i < characterCount(); ++i) {
            if (characterRect(i).contains(point))
                return i;
        }
        return -1;
    }

private:
    const QLabel *label() const { return static_cast<const QLabel *>(widget()); }
    QString shown() const { return label()->text(); }
};

QAccessibleInterface *statusLineAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(StatusLine::staticMetaObject.className()))
        return new StatusLineAccessible(static_cast<StatusLine *>(object));
    return nullptr;
}

} // namespace

StatusLine::StatusLine(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(statusLineAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // With a screen reader running, Qt may have made a plain label's
    // interface while QLabel's constructor ran; drop it so that the next
    // query meets the status bar.
    if (QAccessibleInterface *early = QAccessible::queryAccessibleInterface(this);
        early && early->role() != QAccessible::StatusBar)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(early));
}

void StatusLine::setText(const QString &text)
{
    const QString before = QLabel::text();
    QLabel::setText(text);
    // Writing the empty text over the empty text says nothing; writing the
    // same message again is announced again, as the user acted again.
    if (before.isEmpty() && text.isEmpty())
        return;
    QAccessibleEvent description(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
    QAccessibleTextUpdateEvent change(this, 0, before, text);
    QAccessible::updateAccessibility(&change);
}
