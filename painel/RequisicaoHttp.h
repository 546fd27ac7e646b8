#pragma once

#include <QByteArray>
#include <QHash>

namespace tervo::painel {

/// One HTTP/1.x request head as a browser sends it.
struct RequisicaoHttp {
    QByteArray metodo;
    QByteArray caminho;   ///< the target's path, as sent (never decoded)
    QByteArray consulta;  ///< what follows "?", as sent
    QByteArray versao;
    QHash<QByteArray, QByteArray> cabecalhos;  ///< names in lower case, values trimmed

    QByteArray cabecalho(const char *nome) const { return cabecalhos.value(QByteArray(nome)); }
    /// A value of the query ("token=..."), percent-decoded; empty when absent.
    QByteArray parametro(const char *nome) const;
};

/// The longest request head taken (request line and headers); a longer one is refused.
constexpr int kMaximoCabecalho = 8 * 1024;

enum class Analise {
    Incompleta,  ///< no end of the head yet, within the limit
    Pronta,
    Invalida,    ///< 400
    Grande,      ///< 431: the head passes kMaximoCabecalho
    Versao,      ///< 505
};

/// Reads a request head from the bytes received so far. Pure: no I/O.
/// `tamanhoCabecalho` gets the head's length when it is whole.
Analise analisarRequisicao(const QByteArray &recebido, RequisicaoHttp &requisicao, int *tamanhoCabecalho = nullptr);

} // namespace tervo::painel
