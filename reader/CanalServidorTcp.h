#pragma once

#include "CanalEsteira.h"
#include "Enquadrador.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>

#include <atomic>
#include <memory>

class QTcpSocket;
class QTimer;

namespace tervo {

/// A controller that connects to the station: the station listens on the
/// window's server socket at the line's `port_automatizacao`, takes only the
/// line's `host_automatizacao` (any peer when none is set), lets a newer
/// connection from the same host replace an older one, queues every message
/// with the connection it came on and answers each box on that connection.
/// A box sent again hears the answer it earned (RespostasCaixa), whichever
/// run took it; a stop keeps the connection of the box in flight until its
/// answer is written.
///
/// A vendor supplies its framer, how a message becomes a box string, and its
/// answer texts.
class CanalServidorTcp : public CanalEsteira {
    Q_OBJECT
public:
    /// A controller that falls silent this long in the middle of a message has
    /// ended it, unless its vendor says otherwise (`silencioMs`).
    static constexpr int kSilencioMs = 100;

    using CanalEsteira::CanalEsteira;
    ~CanalServidorTcp() override;

    void abrir(CicloCaixa &ciclo, db::Query &linha, const void *dono) override;
    QString esperarCaixa(CicloCaixa &ciclo) override;
    void responder(CicloCaixa &ciclo, bool aceita) override;
    RespostaEsteira ultimaResposta() const override { return m_ultimaResposta; }
    void abandonarCaixa() override;
    void aguardando() override;
    void sincronizar() override;
    /// Closes the connections; the one whose box is in flight stays until that
    /// box is answered on it (or `limiteGuardaMs` pass), without reading more.
    void fechar(const void *dono) override;
    /// How long a stop keeps the connection of the box in flight: the label's wait and a margin.
    static int limiteGuardaMs();

    /// Whether a peer may act as the line's controller: one of `permitidos`
    /// (the configured host's addresses), or any peer when no host is configured.
    static bool pareAutorizado(const QHostAddress &pare, const QString &hostPermitido,
                               const QList<QHostAddress> &permitidos);
    /// The addresses of the configured controller: an address as it is, a host name resolved.
    static QList<QHostAddress> enderecosDoHost(const QString &hostPermitido);

protected:
    /// A new connection's framer.
    virtual std::unique_ptr<Enquadrador> novoEnquadrador() const = 0;
    /// How the operator's messages name the end of a message (`"g"`, say).
    virtual QString fimDaMensagem() const = 0;
    /// The box string of a message taken (reading thread); may reject the box.
    virtual QString caixaDaMensagem(CicloCaixa &ciclo, const QString &mensagem) = 0;
    /// The answer to the box just processed; `ciclo.vERRO` says why it was rejected.
    virtual QString respostaDaCaixa(const CicloCaixa &ciclo, bool aceita) const = 0;
    /// The bytes of an answer on the wire.
    virtual QByteArray codificarResposta(const QString &resposta) const;
    /// A message the controller left unended when it fell silent: what it is
    /// taken as ("caixa sem peso", say), or empty when it is dropped.
    virtual QString tomadaNoSilencio(const QString &) const { return {}; }
    /// How long this vendor's controller may fall silent in the middle of a message.
    virtual int silencioMs() const { return kSilencioMs; }
    /// The pre-label a message names, for the station log of a box sent again.
    virtual QString preEtiquetaDaMensagem(const QString &mensagem) const;

private:
    struct Conexao {
        QPointer<QTcpSocket> socket;
        std::shared_ptr<Enquadrador> divisor;
        QPointer<QTimer> silencio;  // lets go of a message the controller never ends
    };
    /// A box sent again while a run (an ending one) still processes it.
    struct Reenvio {
        QString caixa;
        quint64 origem;
    };
    static constexpr int kMaxReenvios = 64;
    QString prefixo() const { return fornecedor() + QStringLiteral(": "); }
    void aceitar();
    void ler(quint64 id);
    /// The controller fell silent in the middle of a message on connection `id`.
    void largar(quint64 id);
    void enfileirar(const QString &mensagem, quint64 id);
    void descartar(quint64 id);
    /// Closes connection `id` after what was written to it.
    void encerrar(quint64 id);
    /// UI thread: writes the answer to connection `id`; false when it is gone.
    bool enviar(quint64 id, const QByteArray &resposta);
    /// Reading thread: sends `texto` to connection `origem` from the UI thread,
    /// waiting for it; whether it was written.
    bool enviarDaLeitura(quint64 origem, const QString &texto);
    /// Reading thread: the answer a box sent again earned, to the connection that sent it again.
    void responderReenvio(quint64 origem, const QString &caixa, const QString &resposta);

    QString m_hostPermitido;
    QList<QHostAddress> m_enderecosPermitidos;
    QHash<quint64, Conexao> m_conexoes;  // UI thread only
    quint64 m_proximoId = 1;
    quint64 m_guardada = 0;     // UI thread: the connection a stop keeps for its answer
    QString m_caixa;            // reading thread: the box in hand, until it is answered
    quint64 m_origemCaixa = 0;  // reading thread: the connection of the box in hand
    std::atomic<quint64> m_emAndamento{0};  // the same, for the UI thread's stop; 0 when none
    QList<Reenvio> m_reenvios;  // reading thread: boxes sent again while another run has them
    RespostaEsteira m_ultimaResposta;  // reading thread: the answer of the last box taken
    QMetaObject::Connection m_aceite;
};

} // namespace tervo
