#pragma once
// Progress window "Aguarde...": a centred label with the current step and a time bar with the
// elapsed time. The run log shows its texts here (time bar hidden) and the engine's status changes
// open and close it (time bar shown).

#include "app/uCursor.h"
#include "engine/core/TMotorDFe.h"
#include "platform/RunLog.h"

#include <QDialog>
#include <QElapsedTimer>

#include <optional>

class QLabel;
class QStatusBar;
class QTimer;

// The engine's activity (TStatusMotorNFe) under the names the window's callers use. Only the states up
// to stNFeCCe change the window.
namespace estadomotor
{
using enum TStatusMotorNFe;
}

class TfrmStatus : public QDialog, public StatusLog
{
    Q_OBJECT
public:
    explicit TfrmStatus(QWidget *parent = nullptr);

    QLabel *LabelStatus() const { return m_label; }
    QStatusBar *StatusBarTempo() const { return m_barra; }
    // Text of the time bar's panel.
    QString textoTempo() const;

    // From the run log: label text set, time bar hidden, shown in front, hourglass cursor. The
    // hourglass is the window's own: set once however many texts follow, and taken away when the
    // window hides or closes.
    void exibeStatus(const QString &texto) override;
    // True while the window holds its hourglass.
    bool temCursorEspera() const { return m_cursor.has_value(); }
    // Engine log line.
    void MotorNFeGerarLog(const QString &linha);
    // Engine status change (an estadomotor value).
    void MotorNFeStatusChange(int estado);
    // Label text of an engine state; empty for states that leave the window alone.
    static QString textoDoEstado(int estado);

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    void hideEvent(QHideEvent *evento) override;

private:
    void tick();
    void exibeNaFrente();
    void encerra();

    QLabel *m_label;
    QStatusBar *m_barra;
    QLabel *m_painelTempo;
    QTimer *m_timer;
    QElapsedTimer m_inicio; // time shown: a monotonic count, not a reading of the clock
    std::optional<TCursorTemporario> m_cursor;
};
