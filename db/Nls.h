#pragma once

#include <QChar>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace tervo::db {

/// Month and day names of one NLS date language, upper case as Oracle keeps them.
struct NomesData {
    QString idioma;          ///< the language's NLS name, e.g. "BRAZILIAN PORTUGUESE"
    QStringList meses;       ///< January first
    QStringList mesesAbrev;
    QStringList dias;        ///< Sunday first
    QStringList diasAbrev;
    QString am = QStringLiteral("AM");
    QString pm = QStringLiteral("PM");
};

/// The names of an NLS date language (any letter case, "PORTUGUESE" and
/// "BRAZILIAN PORTUGUESE", "SPANISH", "ENGLISH" and "AMERICAN"); nullptr when unknown.
const NomesData *nomesDoIdioma(const QString &idioma);

/// A session's NLS settings: what the model elements D, G, L, MON, DAY and a
/// missing date model print. The defaults are the plants' (Brazilian) ones, the
/// same on both backends until ALTER SESSION changes them.
struct NlsSessao {
    QChar decimal = u',';
    QChar grupo = u'.';
    QString moeda = QStringLiteral("R$");
    QString idiomaData = QStringLiteral("BRAZILIAN PORTUGUESE");
    QString formatoData = QStringLiteral("DD/MM/YYYY");

    const NomesData &nomes() const;
};

/// What an `nlsparam` argument of TO_CHAR/TO_DATE sets (unset parts follow the session).
struct NlsArgumento {
    std::optional<QChar> decimal;
    std::optional<QChar> grupo;
    std::optional<QString> moeda;
    const NomesData *nomes = nullptr;
};

/// Reads "NLS_NUMERIC_CHARACTERS = ',.' NLS_CURRENCY = 'R$' NLS_DATE_LANGUAGE = ENGLISH"
/// (any subset); throws db::Error naming what it cannot take.
NlsArgumento lerNlsArgumento(const QString &texto);

/// Sets one session parameter as ALTER SESSION SET does; throws db::Error for
/// a parameter the dialect does not keep or a value it cannot take.
void alterarSessao(NlsSessao &nls, const QString &parametro, const QString &valor);

/// The session settings as the PostgreSQL routines read them: (setting name, value) pairs.
QList<QPair<QString, QString>> configuracoesPostgres(const NlsSessao &nls);

/// A name in the letter case an element asks for: 'U' upper, 'L' lower,
/// 'I' capitalised as INITCAP does (after anything but a letter or digit).
QString emCaixa(const QString &nome, char caixa);

/// Names joined as the PostgreSQL routines take them (months, abbreviations,
/// days, abbreviations, AM, PM; separated by the unit separator).
QString nomesSerializados(const NomesData &nomes);

} // namespace tervo::db
