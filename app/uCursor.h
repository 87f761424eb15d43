#pragma once
// Cursor of a long step: set for the life of the object and restored after, when a window system is
// running (nothing happens in a program without one).

#include <Qt>

class TCursorTemporario
{
public:
    explicit TCursorTemporario(Qt::CursorShape forma);
    ~TCursorTemporario();
    TCursorTemporario(const TCursorTemporario &) = delete;
    TCursorTemporario &operator=(const TCursorTemporario &) = delete;

private:
    bool m_ativo = false;
};
