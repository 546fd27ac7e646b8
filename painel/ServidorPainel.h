#pragma once

#include "AcessoPainel.h"
#include "RequisicaoHttp.h"
#include "RetratoPainel.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <map>
#include <memory>

class QTcpSocket;

namespace tervo::painel {

/// The plant view's HTTP/1.1 server: GET and HEAD of the page, its two files,
/// the JSON API and server-sent events. Runs on the thread that made it; a
/// connection costs a bounded buffer in and out, and a viewer that does not
/// read is dropped, never waited for.
class ServidorPainel : public QObject {
    Q_OBJECT
public:
    struct Limites {
        int conexoes = 256;             ///< open connections at once; more get 503
        int semPedidoPorEndereco = 16;  ///< of one peer address, still sending its request head
        int reservadasEventos = 64;     ///< of `conexoes`, only for viewers whose request was let in
        int filaEventos = 256 * 1024;   ///< bytes queued for one viewer before it is dropped
        int esperaCabecalhoMs = 10000;  ///< to send a whole request head
        int esperaEscritaMs = 30000;    ///< to take a whole answer
        int intervaloVidaMs = 15000;    ///< a comment line to every viewer, so a dead one shows
    };
    ServidorPainel(AcessoPainel acesso, Limites limites, QObject *parent = nullptr);
    ~ServidorPainel() override;

    /// Listens; false with the reason when the address is taken or bad.
    bool escutar(const QHostAddress &endereco, quint16 porta, QString *erro);
    quint16 porta() const { return m_servidor.serverPort(); }
    /// Pushes what changed to every viewer whose page shows it.
    void publicar(const RetratoCompartilhado &retrato);
    int conexoes() const { return int(m_conexoes.size()); }

private:
    struct Conexao;
    void aceitar();
    bool cabe(const QHostAddress &endereco) const;
    void ler(Conexao &c);
    void atender(Conexao &c, const RequisicaoHttp &r);
    void responder(Conexao &c, int status, const QByteArray &tipo, const QByteArray &corpo,
                   const QByteArray &cabecalhosExtras = {});
    void abrirEventos(Conexao &c, const RequisicaoHttp &r, int linha);
    bool enviarEvento(Conexao &c);
    void escrever(Conexao &c, const QByteArray &dados);
    void fechar(QTcpSocket *socket);
    void pulsar();

    AcessoPainel m_acesso;
    Limites m_limites;
    QTcpServer m_servidor;
    std::map<QTcpSocket *, std::unique_ptr<Conexao>> m_conexoes;
    RetratoCompartilhado m_retrato;
    QTimer m_pulso;
    QByteArray m_pagina, m_css, m_js;
};

} // namespace tervo::painel
