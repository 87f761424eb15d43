#include "app/uCursor.h"

#include <QApplication>

TCursorTemporario::TCursorTemporario(Qt::CursorShape forma)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setOverrideCursor(forma);
        m_ativo = true;
    }
}

TCursorTemporario::~TCursorTemporario()
{
    // A message box may have cleared the cursors in between; restore only what is still set.
    if (m_ativo && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}
