/*
 * Tests a status code against fixed sets with switch statements. CstatProcessado only delegates to
 * CstatConfirmada, so the two always agree.
 */
#include "engine/core/CodigosStatus.h"

bool CstatConfirmada(int cStat)
{
    switch (cStat) {
    case 100:
    case 110:
    case 150:
    case 301:
    case 302:
    case 303:
        return true;
    default:
        return false;
    }
}

bool CstatProcessado(int cStat)
{
    return CstatConfirmada(cStat);
}

bool CstatCancelada(int cStat)
{
    switch (cStat) {
    case 101:
    case 135:
    case 151:
    case 155:
        return true;
    default:
        return false;
    }
}
