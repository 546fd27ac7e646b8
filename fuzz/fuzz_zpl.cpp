// Filling a ZPL layout with one result row: "<<COLUMN>>" and "<<UNICODE COLUMN>>".
//
// Two readings of each input. First as text: column names ("|" between them),
// "\n", values ("|" between them; "i:", "d:", "t:" and "n:" give an integer, a
// real, a date-time or a null), "\n", the template; any layout must fill
// without harm. Then as the choices of a generator that builds a layout of
// commands, field data and placeholders with values full of "^", "~" and
// indicators: the output, read the way the printer reads it, must have the
// layout's commands and no other (but a ^FH before a field), and every field
// must decode to the layout's text with the values in it, exactly.
#include "Fuzz.h"

#include "DatabaseRoutines.h"
#include "U_EtiquetaZPL.h"

#include <QDateTime>

#include <fuzzer/FuzzedDataProvider.h>

#include <optional>

using namespace tervo;

namespace {

QVariant valor(const QString &texto)
{
    const QString resto = texto.mid(2);
    if (texto.startsWith(u"i:"))
        return resto.toLongLong();
    if (texto.startsWith(u"d:"))
        return resto.toDouble();
    if (texto.startsWith(u"t:"))
        return QDateTime::fromString(resto, Qt::ISODate);
    if (texto.startsWith(u"n:"))
        return QVariant();
    return texto;
}

void comoTexto(const std::uint8_t *data, size_t size)
{
    const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype fimColunas = texto.indexOf(u'\n');
    const qsizetype fimValores = fimColunas < 0 ? -1 : texto.indexOf(u'\n', fimColunas + 1);
    if (fimValores < 0)
        return;
    const QStringList colunas = texto.left(fimColunas).split(u'|');
    QVector<QVariant> valores;
    for (const QString &v : texto.mid(fimColunas + 1, fimValores - fimColunas - 1).split(u'|'))
        valores << valor(v);
    const QString modelo = texto.mid(fimValores + 1);
    const QString zpl = PreencherModelo(modelo, colunas, valores);
    // Without values the layout keeps all its text but the placeholders, and
    // values without command prefixes add none.
    const QVector<QVariant> vazios(valores.size(), QString());
    const QString vazio = PreencherModelo(modelo, colunas, vazios);
    FUZZ_CHECK(vazio.size() <= modelo.size());
    const auto prefixos = [](const QString &s) { return s.count(u'^') + s.count(u'~'); };
    FUZZ_CHECK(prefixos(vazio) == prefixos(modelo));
    FUZZ_CHECK(prefixos(zpl) >= prefixos(modelo));
}

// ---- the printer's side: bytes as they reach it (the label goes out in UTF-8)

bool ehPrefixo(char c) { return c == '^' || c == '~'; }

int hex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/// Field data under ^FH: the indicator and two hexadecimal digits are that
/// byte; an indicator not so followed is itself. Fed piece by piece, so that
/// what a piece leaves begun can be ended by the next or cut off.
class DecodificadorFH {
public:
    explicit DecodificadorFH(char indicador) : m_indicador(indicador) {}
    void alimentar(const QByteArray &b)
    {
        m_pendente += b;
        for (;;) {
            const qsizetype n = m_pendente.size();
            if (n == 0)
                return;
            if (m_pendente[0] != m_indicador || (n > 1 && hex(m_pendente[1]) < 0) || (n > 2 && hex(m_pendente[2]) < 0)) {
                m_saida += m_pendente[0];
                m_pendente.remove(0, 1);
            } else if (n < 3) {
                return;
            } else {
                m_saida += char(hex(m_pendente[1]) * 16 + hex(m_pendente[2]));
                m_pendente.remove(0, 3);
            }
        }
    }
    /// Whatever was begun is read as it stands.
    void cortar()
    {
        m_saida += m_pendente.left(1);
        const QByteArray resto = m_pendente.mid(1);
        m_pendente.clear();
        alimentar(resto);
        if (!m_pendente.isEmpty())
            cortar();
    }
    QByteArray fim()
    {
        cortar();
        return m_saida;
    }

private:
    char m_indicador;
    QByteArray m_pendente, m_saida;
};

struct ComandoLido {
    QByteArray nome;   ///< prefix and two characters, upper case
    QByteArray dados;  ///< parameters, or a field's data decoded as printed
};

/// The commands as the printer reads them: a prefix and two characters, then
/// parameters (or field data) up to the next prefix; ^FH's first parameter
/// character is the indicator ("_" when it has none), in force until ^FS.
std::vector<ComandoLido> lerComoImpressora(const QByteArray &zpl)
{
    std::vector<ComandoLido> out;
    std::optional<char> fh;
    qsizetype i = 0;
    while (i < zpl.size() && !ehPrefixo(zpl[i]))
        ++i;
    FUZZ_CHECK(i == 0);  // the layouts made here start with a command
    while (i < zpl.size()) {
        ComandoLido c{zpl.mid(i, 3).toUpper(), {}};
        qsizetype j = std::min(i + 3, zpl.size());
        while (j < zpl.size() && !ehPrefixo(zpl[j]))
            ++j;
        c.dados = zpl.mid(i + 3, j - i - 3);
        if (c.nome == "^FH") {
            fh = c.dados.isEmpty() ? '_' : c.dados[0];
        } else if (c.nome == "^FS") {
            fh.reset();
        } else if ((c.nome == "^FD" || c.nome == "^FV") && fh) {
            DecodificadorFH d(*fh);
            d.alimentar(c.dados);
            c.dados = d.fim();
        }
        out.push_back(std::move(c));
        i = j;
    }
    return out;
}

// ---- the layout's side

struct Peca {
    QString texto;
    int coluna = -1;  ///< a placeholder of this column; else layout text
    bool unicode = false;
};

struct Comando {
    QString nome;
    std::vector<Peca> pecas;  ///< parameters or field data
    bool campo() const { return nome == u"^FD" || nome == u"^FV"; }
};

QString escolher(FuzzedDataProvider &f, const QStringList &opcoes) { return opcoes[f.ConsumeIntegralInRange<qsizetype>(0, opcoes.size() - 1)]; }

QString sorteio(FuzzedDataProvider &f, const QStringList &unidades, int maximo)
{
    QString s;
    for (int n = f.ConsumeIntegralInRange(0, maximo); n > 0; --n)
        s += escolher(f, unidades);
    return s;
}

QStringList unidades(const QString &caracteres)
{
    QStringList out;
    for (const QChar c : caracteres)
        out << QString(c);
    return out;
}

void comoGerador(const std::uint8_t *data, size_t size)
{
    static const QStringList nomes{QStringLiteral("^XA"), QStringLiteral("^XZ"), QStringLiteral("^FO"), QStringLiteral("^FS"), QStringLiteral("^FD"), QStringLiteral("^FV"), QStringLiteral("^FH"),
                                   QStringLiteral("^PQ"), QStringLiteral("^A0"), QStringLiteral("^FX"), QStringLiteral("^FB"), QStringLiteral("~JR"), QStringLiteral("~SD"), QStringLiteral("^FR")};
    // Indicators a layout may choose (a hexadecimal digit would make its own escapes ambiguous).
    static const QStringList indicadores = unidades(QStringLiteral("_\\#@|`!$%&*,. :;=+-xyzG"));
    static const QStringList textoLayout = unidades(QStringLiteral("_\\#@|`!$%&*0123456789ABCDEFabcdef ,.:xyz>"));
    static const QStringList parametros = unidades(QStringLiteral("0123456789,NRY"));
    static const QStringList textoValor = unidades(QStringLiteral("^~_\\#@|`!$%&*0123456789ABCDEFabcdef<>, xyzé€"))
                                          + QStringList{QStringLiteral("\U0001F600"), QStringLiteral("^FS"), QStringLiteral("~JA"), QStringLiteral("^XZ"), QStringLiteral("_5E")};
    FuzzedDataProvider f(data, size);
    const int nColunas = f.ConsumeIntegralInRange(1, 4);
    QStringList colunas;
    QVector<QVariant> valores;
    for (int c = 0; c < nColunas; ++c) {
        colunas << QStringLiteral("C%1").arg(c);
        valores << sorteio(f, textoValor, 12);
    }
    std::vector<Comando> comandos;
    for (int n = f.ConsumeIntegralInRange(1, 24); n > 0 && f.remaining_bytes() > 0; --n) {
        Comando c{escolher(f, nomes), {}};
        if (c.nome == u"^FH") {
            if (f.ConsumeBool())
                c.pecas.push_back({escolher(f, indicadores)});
        } else {
            for (int p = f.ConsumeIntegralInRange(0, 4); p > 0; --p) {
                if (f.ConsumeBool()) {
                    c.pecas.push_back({QString(), f.ConsumeIntegralInRange(0, nColunas - 1), f.ConsumeIntegralInRange(0, 7) == 0});
                } else {
                    const QString t = sorteio(f, c.campo() ? textoLayout : parametros, 6);
                    if (t.isEmpty())
                        continue;
                    if (!c.pecas.empty() && c.pecas.back().coluna < 0)
                        c.pecas.back().texto += t;  // adjoining text is one text
                    else
                        c.pecas.push_back({t});
                }
            }
        }
        comandos.push_back(std::move(c));
    }
    QVector<QString> impresso(nColunas);  // each column's text as it should be printed
    for (int c = 0; c < nColunas; ++c)
        impresso[c] = valores[c].toString();
    QString modelo;
    for (const Comando &c : comandos) {
        modelo += c.nome;
        for (const Peca &p : c.pecas) {
            if (p.coluna < 0) {
                modelo += p.texto;
                continue;
            }
            const QString nome = f.ConsumeBool() ? colunas[p.coluna].toLower() : colunas[p.coluna];
            modelo += QStringLiteral("<<") + (p.unicode ? QStringLiteral("UNICODE ") : QString()) + nome + QStringLiteral(">>");
        }
    }
    const QByteArray zpl = PreencherModelo(modelo, colunas, valores).toUtf8();
    const std::vector<ComandoLido> lidos = lerComoImpressora(zpl);

    std::optional<char> fh;  // the layout's own ^FH in force
    size_t k = 0;
    for (const Comando &c : comandos) {
        FUZZ_CHECK(k < lidos.size());
        // The one command the filling may add: a ^FH with its indicator before a field.
        if (c.campo() && !fh && lidos[k].nome == "^FH") {
            FUZZ_CHECK(lidos[k].dados.size() == 1);
            ++k;
            FUZZ_CHECK(k < lidos.size());
        }
        const ComandoLido &l = lidos[k++];
        FUZZ_CHECK(l.nome == c.nome.toUtf8());
        if (c.nome == u"^FH")
            fh = c.pecas.empty() ? '_' : c.pecas[0].texto.toUtf8()[0];
        else if (c.nome == u"^FS")
            fh.reset();
        bool temValor = false;
        QByteArray esperado;
        std::optional<DecodificadorFH> d;
        if (c.campo() && fh)
            d.emplace(*fh);
        for (const Peca &p : c.pecas) {
            if (p.coluna < 0) {
                if (d)
                    d->alimentar(p.texto.toUtf8());
                else
                    esperado += p.texto.toUtf8();
                continue;
            }
            temValor = true;
            const QString v = p.unicode ? HexParaTexto(impresso[p.coluna]) : impresso[p.coluna];
            if (QString::fromUtf8(v.toUtf8()) != v)
                return;  // half a surrogate pair is no text a label can carry; the text reading covers it
            if (v.isEmpty())
                continue;
            // A value is printed as it stands: whatever escape the text before it
            // began, the value does not end it.
            if (d) {
                esperado += d->fim();
                d.emplace(*fh);
            }
            esperado += v.toUtf8();
        }
        if (d)
            esperado += d->fim();
        if (c.campo())
            FUZZ_CHECK(l.dados == esperado);
        else if (!temValor && c.nome != u"^FH")
            FUZZ_CHECK(l.dados == esperado);
    }
    FUZZ_CHECK(k == lidos.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    comoTexto(data, size);
    comoGerador(data, size);
    return 0;
}
