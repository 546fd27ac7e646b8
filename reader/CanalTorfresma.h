#pragma once

#include "CaixaString.h"
#include "CanalEsteira.h"

#include <QHash>
#include <QPointer>

#include <QHostAddress>
#include <QList>
class QTcpSocket;

namespace tervo {

/// Torfresma: the station listens on the window's server socket; the
/// controller connects and sends box strings, each answered on the
/// connection that sent it.
class CanalTorfresma : public CanalEsteira {
    Q_OBJECT
public:
    using CanalEsteira::CanalEsteira;
    ~CanalTorfresma() override;

    QString fornecedor() const override { return QStringLiteral("Torfresma"); }
    void abrir(CicloCaixa &ciclo, db::Query &linha, const void *dono) override;
    QString esperarCaixa(CicloCaixa &ciclo) override;
    void responder(CicloCaixa &ciclo, bool aceita) override;
    QString ultimaResposta() const override { return m_ultimaResposta; }
    void aguardando() override;
    void sincronizar() override;
    void fechar(const void *dono) override;

    /// Whether a peer may act as the line's controller: one of `permitidos`
    /// (the configured host's addresses), or any peer when no host is configured.
    static bool pareAutorizado(const QHostAddress &pare, const QString &hostPermitido,
                               const QList<QHostAddress> &permitidos);
    /// The addresses of the configured controller: an address as it is, a host name resolved.
    static QList<QHostAddress> enderecosDoHost(const QString &hostPermitido);

private:
    struct Conexao {
        QPointer<QTcpSocket> socket;
        DivisorTorfresma divisor;
    };
    void aceitar();
    void ler(quint64 id);
    void descartar(quint64 id);
    /// UI thread: writes the answer to connection `id`; false when it is gone.
    bool enviar(quint64 id, const QByteArray &resposta);
    /// Reading thread: sends `texto` to connection `origem` from the UI thread.
    void enviarDaLeitura(quint64 origem, const QString &texto, bool esperar);

    QString m_hostPermitido;
    QList<QHostAddress> m_enderecosPermitidos;
    QHash<quint64, Conexao> m_conexoes;  // UI thread only
    quint64 m_proximoId = 1;
    quint64 m_origemCaixa = 0;  // reading thread: the connection of the box in hand
    QString m_ultimaResposta;   // reading thread: the answer of the last box taken
    QMetaObject::Connection m_aceite;
};

} // namespace tervo
