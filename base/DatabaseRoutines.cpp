/*
 * Short database questions and a few text helpers. Each database routine builds its own Query,
 * adds SQL text, binds named parameters and then opens it, executes it or sends it ahead with
 * Enviar. Reads take the first row by field name or by position. The server-date question is split
 * into a statement builder and a reader, so a caller can send the statement early and read the
 * answer later. NomeEstacaoDe and HexParaTexto never touch the database; NomeEstacao feeds
 * NomeEstacaoDe from the environment and the host name.
 */
#include "DatabaseRoutines.h"

#include "DbError.h"
#include "FormatSettings.h"
#include "Query.h"


#include <unistd.h>

namespace tervo {

using db::Query;

Query ConsultaDataServidor()
{
    Query q;
    q.Add(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    return q;
}

// Opens the given query, which must hold ConsultaDataServidor's statement, because it reads the
// column aliased "Data".
QDateTime LerDataServidor(Query &q)
{
    q.Open();
    return q.FieldByName(QStringLiteral("Data")).AsDateTime();
}

QDateTime DataServidor()
{
    Query q = ConsultaDataServidor();
    return LerDataServidor(q);
}

QVariant ObterEmpresa()
{
    Query q;
    q.Add(QStringLiteral("select TERVO.PKG_TERVO.Get_Empresa EMPRESA from dual"));
    q.Open();
    return QVariant(int(q.FieldByName(QStringLiteral("EMPRESA")).AsInteger()));
}

QString UsuarioAtual()
{
    Query q;
    q.Add(QStringLiteral("select user \"USER\" from dual"));
    q.Open();
    return q.FieldByName(QStringLiteral("USER")).AsString();
}

QString NomeEmpresa(double codigoEmpresa)
{
    // A zero or negative code means no single company, so it returns the "<Todas>" label without
    // asking the server.
    if (codigoEmpresa <= 0)
        return QStringLiteral("<Todas>");
    Query q;
    q.Add(QStringLiteral("select RAZAO_SOCIAL NOME from TERVO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q.ParamByName(QStringLiteral("empresa")) = codigoEmpresa;
    q.Open();
    return q.FieldByName(QStringLiteral("NOME")).AsString().toUpper();
}

QImage LogotipoEmpresa()
{
    try {
        Query q;
        q.Add(QStringLiteral("SELECT LOGOTIPO FROM TERVO_FIS.EMPRESA"));
        q.Add(QStringLiteral(" WHERE CODIGO_EMPRESA = TERVO.PKG_TERVO.GET_EMPRESA"));
        q.Open();
        // A company row with no logo gives a null image, the same as an unreadable one.
        if (q.IsEmpty() || q.FieldByName(QStringLiteral("LOGOTIPO")).IsNull())
            return {};
        return QImage::fromData(q.FieldByName(QStringLiteral("LOGOTIPO")).Value().toByteArray());
    } catch (...) {
        return {};  // a missing logo never stops a report
    }
}

QVariant BuscarValor(const QString &tabela, const QString &coluna, const QString &colunaChave,
                     const QString &condicao, const QVariant &valorChave)
{
    Query q;
    q.Add(QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM ") + tabela + QStringLiteral(" WHERE ")
          + colunaChave + QStringLiteral(" = :1"));
    if (!condicao.isEmpty())
        q.Add(QStringLiteral("AND (") + condicao + u')');
    // The key is bound as text through db::variantToText, but a null key stays null. `condicao` is
    // appended as an extra AND group after the key comparison.
    q.ParamByName(QStringLiteral("1")) = valorChave.isNull() ? QVariant() : QVariant(db::variantToText(valorChave));
    q.Open();
    if (q.IsEmpty())
        return {};
    // Only the first column of the first row is returned; any further matching rows are ignored.
    return q.Rows().rows[0][0];
}

QVariant ValorConfiguracao(const QString &coluna)
{
    Query q;
    q.Add(QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM TERVO.CONFIG_TERVO"));
    q.Open();
    if (q.IsEmpty())
        return {};
    return q.Rows().rows[0][0];
}

double ProximoValorSequencia(const QString &sequencia)
{
    const QString nome = sequencia.trimmed();
    try {
        Query q;
        q.Add(QStringLiteral("SELECT ") + nome + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL"));
        q.Open();
        if (q.IsEmpty())
            throw db::Error(nome);
        return q.FieldByName(QStringLiteral("SEQUENCIAL")).AsFloat();
    } catch (...) {
        throw db::Error(QStringLiteral("Sequence ") + nome + QStringLiteral(" não existe!"));
    }
}

void LimparClausulaIn(int chave)
{
    Query q;
    q.Add(QStringLiteral("DELETE TERVO.CLAUSULA_IN WHERE CHAVE = :Chave"));
    q.ParamByName(QStringLiteral("Chave")) = chave;
    q.Enviar();  // in a transaction its answer waits for the next statement's
}

void InserirClausulaIn(int chave, const QVariant &valor)
{
    QString coluna;
    // A null value maps to UnknownType and falls to the error branch. Types not listed here, such
    // as qint64 or unsigned int, are refused too. Each column string also closes the column list,
    // so the VALUES text follows directly.
    switch (valor.isNull() ? QMetaType::UnknownType : valor.typeId()) {
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::UChar:
        coluna = QStringLiteral("NUMERO ) ");
        break;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        coluna = QStringLiteral("DATA )");
        break;
    case QMetaType::QString:
        coluna = QStringLiteral("CARACTER ) ");
        break;
    default:
        throw db::Error(QStringLiteral("Tipo de dado inválido!"));
    }
    Query q;
    q.Add(QStringLiteral("INSERT INTO TERVO.CLAUSULA_IN ( CHAVE , "));
    q.Add(coluna);
    q.Add(QStringLiteral("VALUES ( :CHAVE , :DADOS )"));
    q.ParamByName(QStringLiteral("CHAVE")) = chave;
    // Bound with its own type: text with a decimal comma would not read back as a number.
    q.ParamByName(QStringLiteral("DADOS")) = valor;
    q.Enviar();
}

void SetarDataUtilizacaoLayout(const QString &dataBaseName, double idLayout)
{
    Query q(dataBaseName);
    q.Add(QStringLiteral(" begin "));
    q.Add(QStringLiteral("   tervo_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); "));
    q.Add(QStringLiteral(" end; "));
    q.ParamByName(QStringLiteral("ID_LAYOUT_EXP")) = idLayout;
    q.ExecSQL();
}

QString LerParametrosSessao()
{
    QStringList linhas;
    {
        Query q;
        q.Add(QStringLiteral("select * from tervo.tervo_session where name like '*BDE*%' order by n_value"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            QString nome = q.FieldByName(QStringLiteral("name")).AsString();
            nome.remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
            linhas << nome + u'=' + q.FieldByName(QStringLiteral("c_value")).AsString();
        }
    }
    Query del;
    del.Add(QStringLiteral("delete tervo.tervo_session where name like '*BDE*%'"));
    del.ExecSQL();
    return linhas.join(u'\n');
}

QString NomeEstacaoDe(const QByteArray &clientNameRaw, bool clientNameSet, const QString &computerName)
{
    const QString raw = QString::fromLocal8Bit(clientNameRaw);
    const QString trimmed = raw.trimmed();
    // Any one condition switches to the computer name. For example, ClientName "PC1" is shorter
    // than 4 characters, so host "estacao-linha-01" gives "ESTACAO-LINHA-0". A usable name such as
    // "posto07" is kept untrimmed and uppercased to "POSTO07".
    const bool fallback = !clientNameSet || trimmed.isEmpty() || trimmed == u"Console"
                          || trimmed == u"MS Sans Serif" || trimmed.size() < 4 || raw.contains(u'?')
                          || raw.contains(QChar(0xFF)) || clientNameRaw.contains(char(0xFF));
    // The computer name is read into a 15-character NetBIOS-sized buffer.
    return (fallback ? computerName.left(15) : raw).toUpper();
}

QString NomeEstacao()
{
    char host[256] = {};
    // The buffer is zeroed and one byte is held back, so the name stays terminated even when
    // gethostname truncates it.
    gethostname(host, sizeof host - 1);
    return NomeEstacaoDe(qgetenv("ClientName"), qEnvironmentVariableIsSet("ClientName"),
                         QString::fromLocal8Bit(host));
}

static int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QString HexParaTexto(const QString &hex)
{
    // Each pair of hex digits becomes one byte, and an odd last digit is ignored. At the first bad
    // digit the loop stops, leaving that byte and the rest at zero.
    const qsizetype nBytes = hex.size() / 2;
    QByteArray bytes(nBytes, '\0');
    for (qsizetype i = 0; i < nBytes; ++i) {
        const int hi = hexDigit(hex[i * 2]), lo = hexDigit(hex[i * 2 + 1]);
        if (hi < 0 || lo < 0)
            break;  // an unconverted tail stays zero
        bytes[i] = char(hi * 16 + lo);
    }
    // Every two bytes form one UTF-16 unit, low byte first. For example, "41004200" gives the
    // bytes 41 00 42 00, which become "AB"; a leftover odd byte is dropped.
    const qsizetype nChars = nBytes / 2;
    QString out(nChars, QChar(0));
    for (qsizetype i = 0; i < nChars; ++i)
        out[i] = QChar(ushort(uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8)));
    return out;
}

} // namespace tervo
