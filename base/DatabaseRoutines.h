#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QVariant>

#include "Query.h"

/// Small questions to the database and a few text helpers, callable from any
/// thread: each runs one statement on its own temporary query.
namespace tervo {

QDateTime DataServidor();
/// DataServidor's statement, for a caller that sends it ahead (Query::Enviar),
/// and its reading.
db::Query ConsultaDataServidor();
QDateTime LerDataServidor(db::Query &q);
QVariant ObterEmpresa();
QString UsuarioAtual();
QString NomeEmpresa(double codigoEmpresa);
/// The company's logo; a null image when there is none or it cannot be read.
QImage LogotipoEmpresa();
/// `tabela`, `coluna`, `colunaChave` and `condicao` come from the program, never from input.
QVariant BuscarValor(const QString &tabela, const QString &coluna, const QString &colunaChave,
                     const QString &condicao, const QVariant &valorChave);
QVariant ValorConfiguracao(const QString &coluna);
double ProximoValorSequencia(const QString &sequencia);
void LimparClausulaIn(int chave);
void InserirClausulaIn(int chave, const QVariant &valor);
void SetarDataUtilizacaoLayout(const QString &dataBaseName, double idLayout);
/// The host's session parameters as "NAME=value" lines; consumes the rows.
QString LerParametrosSessao();
QString NomeEstacao();
QString HexParaTexto(const QString &hex);

/// The workstation name rule on given inputs (testable without the environment).
QString NomeEstacaoDe(const QByteArray &clientNameRaw, bool clientNameSet, const QString &computerName);

} // namespace tervo
