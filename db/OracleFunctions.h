#pragma once

#include "ModeloFormato.h"
#include "Nls.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QString>

#include <optional>

namespace tervo::db {

/// A date and time as Oracle's DATE and TIMESTAMP hold them: no time zone, to the microsecond.
struct DataHora {
    int ano = 1, mes = 1, dia = 1, hora = 0, minuto = 0, segundo = 0, micro = 0;

    QDate data() const { return QDate(ano, mes, dia); }
    qint64 segundosDoDia() const { return hora * 3600 + minuto * 60 + segundo; }
    QDateTime paraQDateTime() const;
    static DataHora de(const QDateTime &dt);
    static DataHora de(const QDate &d, qint64 segundosDoDia = 0, int micro = 0);
    bool operator==(const DataHora &) const = default;
};

/// Date-time text as the backends store it: "yyyy-MM-dd", "yyyy-MM-dd HH:mm",
/// "yyyy-MM-dd HH:mm:ss" with an optional fraction, a T instead of the blank,
/// an optional trailing Z. Read digit by digit, never through the locale.
std::optional<DataHora> lerDataHoraTexto(QStringView texto);
/// The same as a QDateTime (local time); invalid when the text is none of these.
QDateTime parseDateTimeText(const QString &text);
/// "yyyy-MM-dd HH:mm:ss", with ".ffffff" only when there is a fraction.
QString textoDataHora(const DataHora &d);

/// A number as the decimal text of its 15 significant digits, the precision
/// a double keeps: ROUND, TRUNC and TO_CHAR work on this on both backends, so
/// 0.1 + 0.2 rounds as 0.3 does.
struct Decimal15 {
    bool negativo = false;
    QByteArray digitos;  ///< significant digits, no leading or trailing zeros; empty for zero
    int expoente = 0;    ///< value = 0.digitos x 10^expoente

    static Decimal15 de(double v);
};

/// A decimal rounded (half away from zero) or cut to `casas` places (negative: tens, hundreds...).
struct Fixo {
    bool negativo = false;
    QByteArray inteiros;  ///< no leading zeros; empty for a zero integer part
    QByteArray fracao;    ///< exactly `casas` digits (none when `casas` <= 0)
    bool zero() const;
    double valor() const;
};
Fixo fixar(const Decimal15 &d, int casas, bool truncar);

/// Oracle ROUND and TRUNC of a number.
double arredondarNumero(double v, int casas);
double truncarNumero(double v, int casas);

/// Arithmetic as both backends do it: the exact result on the two values taken
/// at 15 significant digits, rounded (half away from zero) to 15 significant
/// digits. A quotient's `b` is not zero.
double somaDecimal(double a, double b);
double produtoDecimal(double a, double b);
double quocienteDecimal(double a, double b);

/// Oracle MOD on the decimal values: the sign of `a`, and `a` itself for a zero `b`.
double restoDecimal(double a, double b);

/// TO_CHAR of a number without a model: its significant digits, the NLS decimal character.
QString textoNumero(double v, QChar decimal);
/// TO_CHAR of a number with a compiled model.
QString formatarNumero(double v, const ModeloNumero &m, const NlsSessao &nls, const NlsArgumento &arg = {});
/// TO_CHAR of a date with a compiled model, names of `nomes`.
QString formatarData(const DataHora &d, const ModeloData &m, const NomesData &nomes);
/// TO_DATE: reads `texto` with a compiled model (its expression `re`, compiled by
/// `expressaoEntrada`); throws db::Error with Oracle's message.
DataHora lerData(const QString &texto, const QRegularExpression &re, const QStringList &campos, const NomesData &nomes,
                 const QDate &hoje);
QRegularExpression expressaoEntrada(const ModeloEntrada &m);

/// Date arithmetic as Oracle's: days added (fractions to the nearest second), days between.
DataHora somarDias(const DataHora &d, double dias);
double diasEntre(const DataHora &a, const DataHora &b);
DataHora adicionarMeses(const DataHora &d, double meses);
DataHora ultimoDiaDoMes(const DataHora &d);
double mesesEntre(const DataHora &a, const DataHora &b);
/// TRUNC and ROUND of a date to a canonical unit (see unidadeData).
DataHora truncarData(const DataHora &d, const QString &unidade);
DataHora arredondarData(const DataHora &d, const QString &unidade);

/// Oracle TO_CHAR of a number with a model in NLS characters `decimal` and `group`
/// (throws db::Error for a model the dialect cannot honour).
QString oracleFormatNumber(double value, const QString &format, QChar decimal = u'.', QChar group = u',');

} // namespace tervo::db
