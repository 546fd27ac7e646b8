#pragma once

#include "UaMensagens.h"

#include <chrono>
#include <functional>

namespace tervo::opcua {

/// Where and how to connect.
struct Configuracao {
    std::string url;    // the endpoint URL as given: opc.tcp://host:port[/path]
    std::string host;   // where the TCP connection goes (the URL's host unless a machine was named)
    std::string porta;
    std::string usuario, senha;  // used only when the server accepts no anonymous session
    int timeoutMs = 5000;        // per request, and for the TCP connect
    uint32_t vidaCanalMs = 600000;
    double timeoutSessaoMs = 60000;
};

/// Splits "opc.tcp://host:port/path"; false when it is no such URL.
bool lerUrl(std::string_view url, std::string &host, std::string &porta);

/// One TCP connection with its secure channel (SecurityPolicy None) and one
/// activated session. Not thread-safe: its owner serialises the calls.
class SessaoUa {
public:
    SessaoUa() = default;
    ~SessaoUa() { fechar(); }
    SessaoUa(const SessaoUa &) = delete;
    SessaoUa &operator=(const SessaoUa &) = delete;

    /// Hello, secure channel, CreateSession and ActivateSession.
    bool conectar(const Configuracao &cfg, std::string &erro);
    /// Closes the session and the channel politely when the link still works.
    void fechar();
    bool aberta() const { return m_socket >= 0; }

    /// One service call; renews the channel's token first when due. A failure
    /// of the transport closes the connection; a service fault does not.
    std::optional<Resposta> chamar(const std::function<Bytes(const CabecalhoPedido &)> &pedido, std::string &erro);
    /// Renews the token when due and, after `ociosoMs` without calls, reads
    /// the server state so that the session does not time out.
    bool manter(int ociosoMs, std::string &erro);

    uint32_t renovacoes() const { return m_renovacoes; }

private:
    using Relogio = std::chrono::steady_clock;
    bool abrirSocket(std::string &erro);
    bool enviar(const Bytes &b, std::string &erro);
    std::optional<Bytes> receber(Relogio::time_point prazo, std::string &erro);
    std::optional<Resposta> trocar(std::string_view tipo, const Bytes &corpo, std::string &erro);
    bool abrirCanal(bool renovar, std::string &erro);
    CabecalhoPedido cabecalho();
    void derrubar();

    Configuracao m_cfg;
    int m_socket = -1;
    Limites m_limites;
    uint32_t m_bufferEnvio = 8192;  // the server's receive buffer, from its Acknowledge
    uint32_t m_canal = 0, m_token = 0, m_tokenAnterior = 0;
    uint32_t m_sequencia = 0, m_pedido = 0, m_handle = 0;
    std::optional<uint32_t> m_sequenciaRecebida;
    Relogio::time_point m_tokenCriado, m_ultimaChamada;
    uint32_t m_vida = 0;
    uint32_t m_renovacoes = 0;
    NodeId m_autenticacao;
};

} // namespace tervo::opcua
