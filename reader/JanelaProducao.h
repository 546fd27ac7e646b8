#pragma once

#include "FornecedoresEsteira.h"
#include "Mailbox.h"

#include <QString>
#include <QVariant>

class QObject;
class QSerialPort;
class QTcpServer;
class QTcpSocket;

namespace tervo {

namespace db {
class Query;
}
class DivisorPacotes;
class RejeicoesPendentes;
class RespostasCaixa;
class TrabalhadorEtiqueta;

/// What the reading thread needs of the station window: its selection and
/// parameter queries, the query templates it copies, the mailbox fields the
/// device events fill, and the UI-side actions it asks for. Methods marked
/// "any thread" are safe from the reading thread; the others are UI-thread only.
class JanelaProducao {
public:
    virtual ~JanelaProducao() = default;

    // Selection and parameters (read from the reading thread while a run keeps them still).
    virtual db::Query &Q_Empresa() = 0;
    virtual db::Query &Q_Parametros() = 0;
    virtual db::Query &Q_ParametrosProducao() = 0;
    virtual db::Query &Q_Processo() = 0;
    virtual db::Query &Q_ParametrosPLC() = 0;
    virtual db::Query &Q_ValidaTodasLinhasAplipack() = 0;
    /// The window's template of a reading-thread query, by name.
    virtual const db::Query &modeloConsulta(const QString &nome) = 0;
    /// The workstation name shown by the window (any thread).
    virtual QString estacao() const = 0;
    /// The conveyor vendors the window's runs can drive (UI thread).
    virtual const TabelaFornecedores &fornecedores() const { return fornecedoresEsteira(); }

    // Mailboxes (any thread).
    virtual Mailbox &vRetornoComPortLeitor() = 0;
    virtual Mailbox &vRetornoComPortBalanca() = 0;
    virtual Mailbox &vRetornossClientBalanca() = 0;
    virtual Mailbox &vRetornossClientAutomatizacao() = 0;
    virtual Mailbox &vRetornossServerAutomatizacao() = 0;
    virtual Mailbox &vControleValor() = 0;
    /// The controller's answers by box string, kept across runs (any thread).
    virtual RespostasCaixa &respostasCaixa() = 0;
    /// Rejected boxes waiting for the database, kept across runs (any thread).
    virtual RejeicoesPendentes &rejeicoesPendentes() = 0;

    // Flags (any thread).
    virtual void setErroThread(bool erro) = 0;
    virtual void setReiniciaThread(bool reinicia) = 0;

    // Conveyor sockets and device ownership (UI thread). The window owns the
    // sockets; the line's conveyor channel reads and writes them.
    virtual QTcpServer &servidorEsteira() = 0;
    virtual QTcpSocket &clienteEsteira() = 0;
    /// Makes `dono`, the run being built, the owner of the station's devices.
    virtual void assumirDispositivos(const void *dono) = 0;
    /// Closes every device and socket of the station (FecharDispositivo on
    /// each), unless a newer run than `dono` owns them now.
    virtual void fecharDispositivos(const void *dono) = 0;

    // Scale and reader devices (UI thread; used while the run is being built).
    virtual QSerialPort &ComPortLeitor() = 0;
    virtual QSerialPort &ComPortBalanca() = 0;
    virtual QTcpSocket &ssClientBalanca() = 0;
    virtual DivisorPacotes &DataPacketLeitor() = 0;
    virtual DivisorPacotes &DataPacketBalanca() = 0;
    /// A modal warning captioned ".:: Advertência ::." (UI thread).
    virtual void avisar(const QString &mensagem) = 0;
    /// The same warning beside the window, for what a run goes on without: it
    /// holds nothing, and one left open is reused (UI thread).
    virtual void avisarSemBloquear(const QString &mensagem) = 0;

    /// The window as the context of work queued to it (dropped if it is gone).
    virtual QObject *contexto() = 0;

    // UI actions (queued from the reading thread).
    virtual void mostrarStatus(const QString &texto) = 0;
    virtual void ControlarProcesso(short modo) = 0;
    virtual void Monitoragem(const QString &mensagem) = 0;
    virtual void btnatualizarClick() = 0;
    /// A box label that did not print (`mensagem` says why), or, empty, labels
    /// printing again. Tells the operator without holding the line.
    virtual void avisarEtiqueta(const QString &mensagem) = 0;
    /// Asks for a monitor refresh without waiting for it (any thread).
    virtual void solicitarAtualizacao() = 0;
    /// Prints an error label for a recorded box on the box labels' worker, and
    /// blocks the calling thread until it is done or given up.
    virtual bool ImpressaoErro(int qtd, double idioma, const QString &numeroCaixa, TrabalhadorEtiqueta *trabalhador) = 0;
};

} // namespace tervo
