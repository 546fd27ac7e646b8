#pragma once

#include "CaixaString.h"

#include <QObject>
#include <QString>

#include <memory>

namespace tervo {

namespace db {
class Query;
}
class CicloCaixa;
class JanelaProducao;

/// The answer to a box: the text meant for the controller, and whether it
/// reached it (the connection that sent the box may be gone).
struct RespostaEsteira {
    QString texto;
    bool entregue = false;
};

/// How one conveyor vendor's boxes reach the cycle and how they are answered.
/// Made, opened and closed on the UI thread (which owns the window's sockets
/// and ports); `esperarCaixa`, `responder` and the status steps run on the
/// reading thread.
class CanalEsteira : public QObject {
    Q_OBJECT
public:
    explicit CanalEsteira(JanelaProducao &janela) : m_janela(janela) {}

    /// The vendor as the line names it ("Torfresma", "Aplipack", "Asuan", or empty).
    virtual QString fornecedor() const = 0;
    /// Opens the line's devices with `linha` (the thread's Q_LinhaProducao,
    /// positioned on the line); `dono` is the run they belong to. May throw
    /// TThreadLeitura::AbortarInicio when the start is refused.
    virtual void abrir(CicloCaixa &ciclo, db::Query &linha, const void *dono) = 0;
    /// Waits for the next box and returns its box string; empty when the run
    /// stops or there is nothing yet. A rejected box sets the cycle's vERRO.
    ///
    /// The box string is what the cycle parses by position and records as
    /// `string_plc`. It is either the controller's own text when the controller
    /// sends the box-string layout itself, or built with `montar` from the fields
    /// the channel read: never laid out by hand, so that no field can shift.
    virtual QString esperarCaixa(CicloCaixa &ciclo) = 0;
    /// Answers the box just processed (only the controllers that expect one).
    virtual void responder(CicloCaixa &, bool /*aceita*/) {}
    /// The answer to the box just processed (empty for vendors that get none).
    virtual RespostaEsteira ultimaResposta() const { return {}; }
    /// The run ends (reading thread): a box taken and not answered is given up,
    /// so that the controller's re-send of it is processed again.
    virtual void abandonarCaixa() {}
    /// Status steps of the cycle: waiting for a box, and a box taken.
    virtual void aguardando() = 0;
    virtual void sincronizar() = 0;
    /// Why the opening failed (its error row is recorded), empty when it did not:
    /// the run ends at once instead of repeating the failure on every pass of the cycle.
    virtual QString erroAbertura() const { return {}; }
    bool falhouAbertura() const { return !erroAbertura().isEmpty(); }
    /// Tells the controller the station stops (before `fechar`).
    virtual void parando() {}
    /// Closes what `abrir` opened, if the run still owns it.
    virtual void fechar(const void *dono) = 0;

    // What the vendor's boxes imply for their checks.
    /// A box without pieces ("00") is an error: the controller always counts them.
    virtual bool exigePecas() const { return false; }
    /// The order item's produced quantity is checked after each box.
    virtual bool verificaQuantidadeProduzida() const { return true; }

protected:
    /// The box string of `campos` (montarCaixa); a field that does not fit
    /// rejects the box with its code, and `mensagem`, as received, is kept as
    /// its box string.
    static QString montar(CicloCaixa &ciclo, const CamposCaixa &campos, const QString &mensagem);
    void status(const QString &texto);
    void rastro(const QString &texto);
    JanelaProducao &m_janela;
};

/// The conveyor vendor of the window's selected line (UI thread).
QString fornecedorDaLinha(JanelaProducao &janela);
/// The channel for a line's conveyor vendor, made from the window's vendor
/// table; null (the operator warned) when the vendor is not in it.
std::unique_ptr<CanalEsteira> criarCanalEsteira(const QString &fornecedor, JanelaProducao &janela);

} // namespace tervo
