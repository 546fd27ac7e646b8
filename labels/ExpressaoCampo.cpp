// A legacy layout becomes one select that has the database format every field.
#include "ExpressaoCampo.h"

#include "Cp1252.h"
#include "DatabaseRoutines.h"
#include "DbError.h"
#include "FormatSettings.h"
#include "Query.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace tervo {

namespace {

// Doubles each single quote so the text stays one SQL literal: O'Brien becomes 'O''Brien'.
QString literal(const QString &x) { return u'\'' + QString(x).replace(u'\'', QStringLiteral("''")) + u'\''; }

// Quoting makes the database use the column name exactly as the layout writes it.
QString identificador(const QString &x) { return u'"' + x + u'"'; }

// The third argument of TO_CHAR, closing its parenthesis, fixes a comma as the decimal mark and a
// dot as the group mark whatever the session settings are. With the format '990D00', 6.5 prints as
// "6,50".
const QString kNls = QStringLiteral(", 'NLS_NUMERIC_CHARACTERS='',.''')");

// Null values become empty text, so they add nothing to a line.
QString texto(const QVariant &v) { return db::isNullValue(v) ? QString() : db::variantToText(v); }

/// The layout's fields in record and field order.
const char *const kDescricaoLayout =
    "SELECT /*PRG #8214*/ r.ordem ordem_registro, l.ID_LAYOUT_EXP_CAMPO, l.ID_LAYOUT_EXP_REGISTRO, l.ORDEM, l.TIPO, "
    "l.FORMATO, l.TAMANHO, l.CONTEUDO, l.NOME, l.ELIMINA_ESPACO_VAZIO, r.FIXO "
    "FROM tervo_ven.layout_exp_registro r, TERVO_VEN.LAYOUT_EXP_CAMPO l "
    "WHERE r.id_layout_exp = :id_layout_exp AND l.id_layout_exp_registro = r.id_layout_exp_registro "
    "ORDER BY r.ordem, l.ordem";

/// A column's kind as the database layer tells it (from the statement, or any of its rows).
db::FieldKind tipoDaColuna(const db::Query &dados, const QString &coluna)
{
    // An exact name match is tried first, then a case-insensitive scan. A scan that finds nothing
    // leaves i at the column count, which the check below rejects.
    qsizetype i = dados.FieldNames().indexOf(coluna, 0);
    if (i < 0)
        for (i = 0; i < dados.FieldNames().size(); ++i)
            if (dados.FieldNames()[i].compare(coluna, Qt::CaseInsensitive) == 0)
                break;
    if (i < 0 || i >= dados.FieldNames().size())
        throw db::Error(QStringLiteral("Campo '%1' não encontrado na consulta do layout").arg(coluna));
    // With no kind known for the column, the field gets no expression and is skipped.
    return i < dados.Rows().kinds.size() ? dados.Rows().kinds[i] : db::FieldKind::Unknown;
}

/// A number of the layout description that goes into the statement text: whole and not
/// negative, written as digits (never as regional text: "6,5" would be two arguments).
std::optional<qint64> inteiroDoLayout(const db::Field &f, const char *coluna, qint64 campo)
{
    // A null gives no value. Text that cannot be parsed becomes -1 and is rejected. "6,5" parses
    // to 6.5, which is not whole, so it throws.
    if (f.IsNull())
        return std::nullopt;
    const double v = f.Value().typeId() == QMetaType::QString ? db::parseNumber(f.AsString()).value_or(-1)
                                                              : f.Value().toDouble();
    if (v < 0 || v != std::floor(v) || v > 1e9)
        throw db::Error(QStringLiteral("Layout com %1 inválido (%2) no campo %3: deve ser um número inteiro")
                            .arg(QLatin1String(coluna), f.AsString())
                            .arg(campo));
    return qint64(v);
}

/// Whether the field's expression pads to its width: a fixed-width record's field that keeps
/// its blanks and has an expression at all.
bool usaTamanho(const TCampoLayout &c, db::FieldKind tipoColuna)
{
    const bool variavel = c.tipo == u"V" || c.tipo == u"U";
    // Constants always have an expression; data columns have one only for the four kinds handled
    // below.
    const bool comExpressao = !variavel || tipoColuna == db::FieldKind::Integer || tipoColuna == db::FieldKind::Float
                              || tipoColuna == db::FieldKind::DateTime || tipoColuna == db::FieldKind::Text;
    return c.fixo && !c.eliminaEspacoVazio && comExpressao;
}

} // namespace

QString MontarExpressaoCampo(const TCampoLayout &c, db::FieldKind tipoColuna, QHash<QString, int> &aliases,
                             bool *unicode)
{
    const bool variavel = c.tipo == u"V" || c.tipo == u"U";
    const QString sufixo = c.tipo == u"U" ? QStringLiteral("UNICODE") : QString();
    const QString C = c.conteudo;
    const QString F = c.formato;
    const bool E = c.eliminaEspacoVazio;
    // A field that pads needs a width, so this throws before any text is built.
    if (usaTamanho(c, tipoColuna) && !c.tamanho)
        throw db::Error(QStringLiteral("Layout sem TAMANHO num campo do registro %1 de largura fixa").arg(c.ordemRegistro));
    const QString T = c.tamanho ? QString::number(*c.tamanho) : QString();
    QString corpo;
    if (!variavel) {
        // Constants are trimmed when blanks are dropped, padded to the width in a fixed record, or
        // used as they stand.
        if (c.fixo)
            corpo = E ? QStringLiteral(" TRIM(") + literal(C) + u')' : QStringLiteral(" RPAD(") + literal(C) + QStringLiteral(", ") + T + u')';
        else
            corpo = E ? QStringLiteral(" TRIM(") + literal(C) + u')' : literal(C);
    } else {
        const QString col = identificador(C);
        switch (tipoColuna) {
        case db::FieldKind::Integer:
        case db::FieldKind::Float: {
            // A fixed, untrimmed number is trimmed before padding. Format '990D00', 6.5 and width
            // 8 give " 6,50", then "6,50", then "6,50" followed by four spaces.
            const QString numero = QStringLiteral("TO_CHAR(") + col + QStringLiteral(", ") + literal(F) + kNls;
            if (c.fixo)
                corpo = E ? QStringLiteral(" TRIM(") + numero + u')'
                          : QStringLiteral(" RPAD(TRIM(") + numero + QStringLiteral("), ") + T + u')';
            else
                corpo = E ? QStringLiteral(" TRIM( ") + numero + u')' : u' ' + numero;
            break;
        }
        case db::FieldKind::DateTime: {
            const QString data = QStringLiteral("TO_CHAR(") + col + QStringLiteral(" , ") + literal(F) + u')';
            if (c.fixo)
                corpo = E ? QStringLiteral(" TRIM(") + data + u')' : QStringLiteral(" RPAD(") + data + QStringLiteral(", ") + T + u')';
            else
                corpo = E ? QStringLiteral(" TRIM( ") + data + u')' : u' ' + data;
            break;
        }
        case db::FieldKind::Text:
            if (c.fixo)
                corpo = E ? QStringLiteral(" TRIM(") + col + u')' : QStringLiteral(" RPAD(") + col + QStringLiteral(", ") + T + u')';
            else
                corpo = E ? QStringLiteral(" TRIM(") + col + u')' : u' ' + col;
            break;
        default:
            // Returning before the alias is counted means a skipped field neither uses up an alias
            // number nor sets `unicode`.
            return {};  // no expression for such a column
        }
        if (!sufixo.isEmpty() && unicode)
            *unicode = true;
    }
    // Record 3's fields get the aliases X3, X3_1, X3_2. A "U" field counts separately under
    // X3UNICODE. Counts are kept by upper-case name.
    QString alias = QStringLiteral("X") + QString::number(c.ordemRegistro) + (variavel ? sufixo : QString());
    // The same alias twice would make two columns of one name: number the repeats.
    const int usos = aliases.value(alias.toUpper(), 0);
    aliases[alias.toUpper()] = usos + 1;
    if (usos > 0)
        alias += QStringLiteral("_%1").arg(usos);
    return corpo + QStringLiteral(" AS ") + alias;
}

QString MontarSelectLayout(const QString &dataBaseName, const QVariant &idLayoutExp, const db::Query &dados,
                           bool *unicode)
{
    // The description rows come by record order, then field order, and the select keeps that
    // order.
    db::Query campos(dataBaseName);
    campos.Add(QString::fromUtf8(kDescricaoLayout));
    campos.ParamByName(QStringLiteral("id_layout_exp")) = idLayoutExp;
    campos.Open();
    QString select;
    QHash<QString, int> aliases;
    for (campos.First(); !campos.Eof(); campos.Next()) {
        TCampoLayout c;
        const qint64 id = campos.FieldByName(QStringLiteral("ID_LAYOUT_EXP_CAMPO")).AsInteger();
        // A field whose record order is null cannot be given an alias, so it throws.
        const auto ordem = inteiroDoLayout(campos.FieldByName(QStringLiteral("ordem_registro")), "ordem_registro", id);
        if (!ordem)
            throw db::Error(QStringLiteral("Layout sem a ordem do registro do campo %1").arg(id));
        c.ordemRegistro = *ordem;
        c.tipo = campos.FieldByName(QStringLiteral("TIPO")).AsString();
        c.formato = campos.FieldByName(QStringLiteral("FORMATO")).AsString();
        c.conteudo = campos.FieldByName(QStringLiteral("CONTEUDO")).AsString();
        // Only the value 1 counts as true for both flags.
        c.eliminaEspacoVazio = campos.FieldByName(QStringLiteral("ELIMINA_ESPACO_VAZIO")).AsInteger() == 1;
        c.fixo = campos.FieldByName(QStringLiteral("FIXO")).AsInteger() == 1;
        const bool variavel = c.tipo == u"V" || c.tipo == u"U";
        // Constants never look up a data column, so a missing column throws only for "V" and "U"
        // fields.
        const db::FieldKind tipo = variavel ? tipoDaColuna(dados, c.conteudo) : db::FieldKind::Unknown;
        // The width goes into the statement only where the field pads to it: a width no field
        // uses stops no label.
        if (usaTamanho(c, tipo))
            c.tamanho = inteiroDoLayout(campos.FieldByName(QStringLiteral("TAMANHO")), "TAMANHO", id);
        // Fields with no expression are left out of the select.
        const QString expressao = MontarExpressaoCampo(c, tipo, aliases, unicode);
        if (!expressao.isEmpty())
            select = AnexarExpressao(select, expressao);
    }
    return select;
}

QString AnexarExpressao(const QString &select, const QString &expressao)
{
    // Expressions are separated by a comma and CR.
    return select.isEmpty() ? QStringLiteral("SELECT ") + expressao : select + QStringLiteral(", \r") + expressao;
}

QString ConsultaFinal(const QString &select, const QString &consultaDados)
{
    const QString dados = consultaDados.trimmed();
    // With no expressions, a single null column keeps the statement valid over the data query.
    return select.isEmpty() ? QStringLiteral("SELECT NULL LINHA FROM (") + dados + u')'
                            : select + QStringLiteral("   FROM (") + dados + u')';
}

QString RegistroDaColuna(const QString &coluna) { return coluna.section(u'_', 0, 0).toUpper(); }

QByteArray ArquivoEtiqueta(const db::ResultSet &linhas)
{
    QByteArray arquivo;
    // Each line is trimmed, so padding at the end of a record's last field is lost, and the line
    // is written in Windows-1252.
    const auto escrever = [&arquivo](const QString &linha) { arquivo += toCp1252(linha.trimmed()) + "\r\n"; };
    for (const QVector<QVariant> &linha : linhas.rows) {
        QString registro;
        QString texto;
        for (qsizetype c = 0; c < linha.size(); ++c) {
            const QString deste = RegistroDaColuna(linhas.columns.value(c));
            // A line ends where the record name changes, so a record's columns must be adjacent.
            // X3 and X3_1 share one line, while X3UNICODE forms its own.
            if (c > 0 && deste != registro) {
                escrever(texto);
                texto.clear();
            }
            registro = deste;
            texto += tervo::texto(linha[c]);
        }
        // Writes the last record of the row.
        escrever(texto);
    }
    return arquivo;
}

QString TextoDiretoEtiqueta(const db::ResultSet &linhas)
{
    QString saida;
    for (const QVector<QVariant> &linha : linhas.rows)
        for (qsizetype c = 0; c < linha.size(); ++c) {
            const QString valor = texto(linha[c]);
            // The values are joined with no separator or line break, and the UNICODE columns are
            // decoded from hex first.
            saida += linhas.columns.value(c).contains(QLatin1String("UNICODE"), Qt::CaseInsensitive) ? HexParaTexto(valor)
                                                                                                       : valor;
        }
    return saida;
}

QString NomeArquivoEtiqueta(const QString &pasta, const QString &numeroCaixa, const std::function<QDateTime()> &agora)
{
    // The folder is created when it is missing; failure throws.
    if (!QDir().mkpath(pasta))
        throw db::Error(QStringLiteral("Não foi possível criar a pasta de etiquetas %1").arg(QDir::toNativeSeparators(pasta)));
    const QString base = QDir(pasta).filePath(QStringLiteral("etiqueta_") + numeroCaixa);
    QString nome = base;
    for (int renomeacoes = 0; QFileInfo::exists(nome); ++renomeacoes) {
        if (renomeacoes == 11)
            throw db::Error(QStringLiteral("Não há nome livre para o arquivo da etiqueta %1").arg(QDir::toNativeSeparators(base)));
        // The timestamp is appended with no separator. Within one second it repeats, so only a
        // change of time frees a name, and after 11 renamings the next collision throws.
        nome = base + agora().toString(QStringLiteral("ddMMyy_HH_mm_ss"));
    }
    return nome;
}

} // namespace tervo
