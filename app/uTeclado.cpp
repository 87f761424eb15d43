/*
 * Makes Enter in a form's edit, combo and spin boxes move the focus to the next control.
 * InstalaEnterProximo puts one FiltroEnterProximo, owned by the form, on each such widget. The
 * filter consumes Return or Enter and gives the focus to the next control in the focus chain.
 */
#include "app/uTeclado.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QWidget>

namespace
{

class FiltroEnterProximo : public QObject
{
public:
    explicit FiltroEnterProximo(QWidget *form) : QObject(form), m_form(form) {}

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override
    {
        if (evento->type() != QEvent::KeyPress)
            return false;
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        if ((tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter) ||
            (tecla->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *w = qobject_cast<QWidget *>(alvo);
        if (!w || !ehCampo(w) || !m_form->isAncestorOf(w))
            return false;
        // The focus chain of the form decides what "next" is, as the tab order does.
        QWidget *proximo = w->nextInFocusChain();
        // Skips controls that are disabled, hidden, not reachable by Tab, or outside the form.
        // Stopping back at w keeps a form with no other target from looping forever.
        while (proximo && proximo != w &&
               (!proximo->isEnabled() || !proximo->isVisible() || !(proximo->focusPolicy() & Qt::TabFocus) ||
                !m_form->isAncestorOf(proximo)))
            proximo = proximo->nextInFocusChain();
        if (proximo && proximo != w)
            proximo->setFocus(Qt::TabFocusReason);
        // The key is consumed even when nothing gets the focus, so it does not reach the dialog's
        // default button.
        return true;
    }

private:
    static bool ehCampo(const QWidget *w)
    {
        if (qobject_cast<const QComboBox *>(w))
            return true;
        // The line edit inside a spin box is not counted, so the spin box itself is the field.
        if (qobject_cast<const QLineEdit *>(w))
            return !qobject_cast<const QAbstractSpinBox *>(w->parentWidget());
        return qobject_cast<const QAbstractSpinBox *>(w) != nullptr;
    }

    QWidget *m_form;
};

} // namespace

void InstalaEnterProximo(QWidget *form)
{
    auto *filtro = new FiltroEnterProximo(form);
    const auto campos = form->findChildren<QWidget *>();
    for (QWidget *w : campos) {
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w))
            w->installEventFilter(filtro);
    }
}
