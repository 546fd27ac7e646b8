#pragma once

#include "Nls.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace tervo::db {

// Oracle format models, compiled once from their text. This is the one place
// that knows what each model element means: SQLite's functions run the
// compiled form in C++, and the PostgreSQL routines run the same compiled form
// handed to them as a plan text (`plano...`), so both print alike.

/// A date-time element's value, as TO_CHAR prints it.
enum class CampoData { Ano, Mes, Dia, DiaAno, DiaSemana, Hora24, Hora12, Minuto, Segundo, Fracao, Trimestre, SegundosDia };

/// One piece of a date model's output.
struct ItemData {
    enum class Tipo { Texto, Numero, Mes, DiaSemana, MesRomano, Meridiano };
    Tipo tipo = Tipo::Texto;
    QString texto;               ///< Texto
    CampoData campo = CampoData::Ano;
    int modulo = 0;              ///< Numero: the value modulo this (0: whole value)
    int largura = 0;             ///< Numero: digits, zero-filled unless `fm`
    bool fm = false;             ///< fill mode: no zero fill, no blank padding of names
    bool abreviado = false;      ///< Mes, DiaSemana
    char caixa = 'U';            ///< names: 'U' upper, 'L' lower, 'I' capitalised
    bool pontos = false;         ///< Meridiano written A.M./P.M.
};

/// A date model for TO_CHAR.
struct ModeloData {
    QVector<ItemData> itens;
};

/// A number model for TO_CHAR.
struct ModeloNumero {
    enum class Sinal { Padrao, InicioS, FimS, FimMI, PR };
    bool fm = false;
    QString inteiros;            ///< '9', '0', 'G' (NLS group) and ',' per integer position
    QChar decimal;               ///< null: none; 'D' NLS decimal; '.'
    QString fracao;              ///< '9' and '0' per fraction position
    Sinal sinal = Sinal::Padrao;
    QChar moeda;                 ///< null: none; 'L' NLS currency; '$'
    bool moedaNoFim = false;
};

/// A date model for TO_DATE: what the text must look like, and what each captured piece is.
struct ModeloEntrada {
    QString regex;               ///< anchored; case-insensitive; the same syntax for PCRE and PostgreSQL
    QStringList campos;          ///< one per capture group: ano, aa, a1, a3, rr, rrrr, mes, nmes, rmes,
                                 ///< dia, ddd, h24, h12, mi, ss, sssss, mer, ff, x (ignored)
};

/// A unit of TRUNC and ROUND on dates, by its canonical name: CC, YYYY, Q, MM, WW, IW, W, DD, DY, HH, MI.
QString unidadeData(const QString &formato);

/// Compilers: throw db::Error naming the element they cannot honour.
ModeloData compilarModeloData(const QString &modelo);
ModeloNumero compilarModeloNumero(const QString &modelo);
ModeloEntrada compilarModeloEntrada(const QString &modelo, bool timestamp);

/// Plans for the PostgreSQL routines. A TO_CHAR plan holds the date and the
/// number reading of the model (the value's type picks one at run time); a
/// reading the model does not allow is an error text the routine raises.
/// Null (no plan) for a null or empty model, which gives a null result.
/// Throws when neither reading is valid, or `tipo` asks for one that is not.
enum class LeituraModelo { Qualquer, Data, Numero };
QString planoToChar(const QString &modelo, const NlsArgumento &nls, LeituraModelo tipo = LeituraModelo::Qualquer);
QString planoToDate(const QString &modelo, const NlsArgumento &nls, bool timestamp);
QString planoData(const ModeloData &m);
QString planoEntrada(const ModeloEntrada &m);

/// Whether `modelo` is null for Oracle (its empty text is null).
inline bool modeloNulo(const QString &modelo) { return modelo.isEmpty(); }

} // namespace tervo::db
