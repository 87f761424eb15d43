/*
 * One clock function is shared process-wide through a function-local static. DefineRelogio
 * replaces it, and Agora uses the system clock while it is empty.
 */
#include "platform/Relogio.h"

namespace
{
std::function<QDateTime()> &relogioAtual()
{
    static std::function<QDateTime()> relogio;
    return relogio;
}
} // namespace

QDateTime Agora()
{
    const auto &relogio = relogioAtual();
    return relogio ? relogio() : QDateTime::currentDateTime();
}

qint64 HorasDeParede(const QDateTime &de, const QDateTime &ate)
{
    // Relabeling both times as UTC drops any zone offset: 09:00 to 11:30 gives 9000 s, so 2 hours.
    const auto parede = [](const QDateTime &d) { return QDateTime(d.date(), d.time(), Qt::UTC); };
    return parede(de).secsTo(parede(ate)) / 3600;
}

void DefineRelogio(std::function<QDateTime()> relogio)
{
    relogioAtual() = std::move(relogio);
}
