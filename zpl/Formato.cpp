/*
 * Turns ZPL bytes into a Formato: lerComandos cuts the commands, then one Leitor walks them in
 * order. It keeps two kinds of state: format-wide settings (label home, default font, ^FW, ^BY
 * values, character set) and the open field, which ^FS or ^XZ closes into a text, graphic or
 * barcode Campo. Commands before the first ^XZ are executed; later formats are only counted.
 * Values that could enlarge the picture or the work are clamped to Limites, and each clamp or
 * skipped item is recorded as a message. interpretar builds a fresh Leitor for every call.
 */
#include "Formato.h"

#include "LeituraZpl.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace tervo::zpl {

namespace {

/// Printer set-up and host queries: they change nothing on the picture.
const std::set<QByteArray> &semEfeitoNoDesenho()
{
    // Built once on first use. A command found here is ignored quietly; a command that executar
    // does not handle and that is not here is counted as unknown. Some names here (^FS, ^PQ, ^CI,
    // ^XA, ^XZ) are handled earlier, so for them the membership is never consulted.
    static const std::set<QByteArray> nomes{
        "^FX", "^PQ", "^CI", "^MN", "^MT", "^MM", "^MD", "^PR", "^JU", "^JZ", "^XB", "^MF", "^MP", "^SZ", "^KL", "^KP",
        "^JJ", "^JW", "^CC", "^CT", "^FS", "^XA", "^XZ", "~SD", "~TA", "~JS", "~JR", "~JA", "~HS", "~HI", "~HM", "~HQ",
        "~JC", "~JD", "~JE", "~JL", "~RO", "~PS", "~PP", "~PH", "~WC", "~NC", "~CC", "~CT", "~DG", "~DY", "~DB", "~DN",
        "~JB", "~JF", "~JN", "~JO", "~JP", "~JQ", "~HB", "~HD", "~HU", "~SD", "~WQ", "~WR", "~KB", "~RE"};
    return nomes;
}

// Returns nullopt for a missing index, empty text, non-numeric text, or an infinite or NaN value,
// so callers' value_or supplies the default. For example, in "^FO,50" the first parameter is empty
// and falls back.
std::optional<double> numero(const std::vector<QByteArray> &p, std::size_t i)
{
    if (i >= p.size() || p[i].isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = p[i].toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

char letra(const std::vector<QByteArray> &p, std::size_t i, char padrao)
{
    // Only the first byte counts, upper-cased, so "n" and "no" both give 'N'.
    return i < p.size() && !p[i].isEmpty() ? char(QChar::fromLatin1(p[i][0]).toUpper().toLatin1()) : padrao;
}

bool simNao(const std::vector<QByteArray> &p, std::size_t i, bool padrao)
{
    const char c = letra(p, i, padrao ? 'Y' : 'N');
    // A letter other than Y or N falls back to padrao; for example "X" with padrao true gives
    // true.
    return c == 'Y' ? true : c == 'N' ? false : padrao;
}

char orientacao(char c, char padrao) { return c == 'N' || c == 'R' || c == 'I' || c == 'B' ? c : padrao; }

/// The bitmap fonts' base cell at 8 dots/mm (height, width); any other letter as A.
std::pair<double, double> celulaBitmap(char fonte)
{
    switch (fonte) {
    case 'B': return {11, 7};
    case 'C': case 'D': return {18, 10};
    case 'E': return {28, 15};
    case 'F': return {26, 13};
    case 'G': return {60, 40};
    case 'H': return {21, 13};
    default: return {9, 5};
    }
}

// A Leitor serves a single ler call, because ler moves m_f out when it returns.
class Leitor {
public:
    Leitor(int pontosPorMm, int larguraPadrao, int alturaPadrao, const Limites &limites)
        : m_ppmm(pontosPorMm), m_limites(limites)
    {
        m_f.largura = larguraPadrao;
        m_f.altura = alturaPadrao;
        // The starting default font is A with a 9×5 cell, the same values celulaBitmap gives for
        // 'A'.
        m_fonte = {'A', 9, 5};
    }

    Formato ler(const QByteArray &zpl)
    {
        bool cortado = false;
        const auto comandos = lerComandos(zpl, m_limites.comandos, &cortado);
        if (cortado)
            limitar(QStringLiteral("texto com mais de %1 comandos: o resto não foi lido").arg(m_limites.comandos));
        for (const ComandoZpl &c : comandos) {
            // ^XA is counted before the label check so that every later format adds to the count,
            // even though it is skipped.
            if (c.nome == "^XA") {
                ++m_f.etiquetas;
                continue;
            }
            // From the second ^XA on, every command is skipped, ^XZ included.
            if (m_f.etiquetas > 1)
                continue;  // a second label: counted, not drawn
            // ^XZ closes a field that has no ^FS, so its content is still emitted.
            if (c.nome == "^XZ") {
                fecharCampo();
                if (m_f.etiquetas == 1)
                    m_fimDoPrimeiro = true;
                continue;
            }
            // Commands between the first ^XZ and the next ^XA are skipped. Commands before any ^XA
            // are executed, since etiquetas is still 0 then.
            if (m_fimDoPrimeiro)
                continue;
            executar(c);
        }
        // Closes a field left open when the text ends without ^XZ.
        fecharCampo();
        if (m_f.etiquetas > 1)
            naoDesenhado(QStringLiteral("mais %1 etiqueta(s) no texto (só a primeira foi desenhada)").arg(m_f.etiquetas - 1));
        // A size no command set stays at the default that was passed in; lado then clamps it to
        // 1..ladoMaximo.
        m_f.largura = lado(m_f.largura, QStringLiteral("^PW"));
        m_f.altura = lado(m_f.altura, QStringLiteral("^LL"));
        // Unknown commands are added in the map's byte order, with a count when repeated, as "^XY
        // (3×)".
        for (const auto &[nome, vezes] : m_desconhecidos)
            m_f.naoDesenhado << (vezes > 1 ? QStringLiteral("%1 (%2×)").arg(QString::fromLatin1(nome)).arg(vezes)
                                           : QString::fromLatin1(nome));
        return std::move(m_f);
    }

private:
    struct Fonte {
        char letra;
        double altura, largura;
    };

    void executar(const ComandoZpl &c)
    {
        const QByteArray &n = c.nome;
        const auto p = separarParametros(c.parametros);
        // The raw parameters are used, not p, so commas stay inside the data. Several ^FD commands
        // in one field are joined.
        if (n == "^FD" || n == "^FV") {
            m_dados += c.parametros;
            m_temDados = true;
        } else if (n == "^FS") {
            fecharCampo();
        } else if (n == "^FO" || n == "^FT") {
            const bool base = n == "^FT";
            // For ^FT, a missing coordinate keeps the current position relative to the home; for
            // ^FO it becomes 0. Example: home (10,20) and origin (110,120), then "^FT,50" gives x
            // = 100 and the new origin (110,70).
            const double x = numero(p, 0).value_or(base ? m_origem.x() - m_lh.x() : 0);
            const double y = numero(p, 1).value_or(base ? m_origem.y() - m_lh.y() : 0);
            // Each coordinate is clamped to 0..32000 before the label home is added.
            m_origem = QPointF(m_lh.x() + coordenada(x), m_lh.y() + coordenada(y));
            m_naLinhaBase = base;
        } else if (n == "^FH") {
            // Only the first byte is the indicator; with no parameter it is '_'.
            m_indicador = c.parametros.isEmpty() ? '_' : c.parametros[0];
        } else if (n == "^FR") {
            m_reverso = true;
        } else if (n.size() == 3 && n.startsWith("^A")) {
            fonteDoCampo(n[2], p);
        } else if (n == "^CF") {
            // A missing letter keeps the current default font letter.
            const char l = letra(p, 0, m_fonte.letra);
            m_fonte = fonte(l, numero(p, 1), numero(p, 2));
        } else if (n == "^FW") {
            m_fw = orientacao(letra(p, 0, m_fw), m_fw);
        } else if (n == "^FB") {
            m_bloco = true;
            // Width is clamped to 0..32000 and lines to 1..9999, then lines are capped at
            // linhasBloco with a note. Spacing is clamped to ±9999. Any justification other than
            // C, R or J becomes L.
            m_blocoLargura = int(std::clamp(numero(p, 0).value_or(0), 0.0, 32000.0));
            const int linhas = int(std::clamp(numero(p, 1).value_or(1), 1.0, 9999.0));
            m_blocoLinhas = std::min(linhas, m_limites.linhasBloco);
            if (linhas > m_limites.linhasBloco)
                limitar(QStringLiteral("^FB %1 linhas limitado a %2").arg(linhas).arg(m_limites.linhasBloco));
            m_blocoEspaco = int(std::clamp(numero(p, 2).value_or(0), -9999.0, 9999.0));
            const char j = letra(p, 3, 'L');
            m_blocoAlinhamento = j == 'C' || j == 'R' || j == 'J' ? j : 'L';
        } else if (n == "^GB" || n == "^GC" || n == "^GE" || n == "^GD") {
            grafico(n, p);
        } else if (n == "^BY") {
            // Each missing ^BY value keeps the previous one. Module is clamped to 1..10 dots and
            // ratio to 2..3.
            m_modulo = std::clamp(numero(p, 0).value_or(m_modulo), 1.0, 10.0);
            m_razao = std::clamp(numero(p, 1).value_or(m_razao), 2.0, 3.0);
            m_alturaCodigo = alturaCodigo(numero(p, 2).value_or(m_alturaCodigo));
        } else if (n == "^BC" || n == "^BE" || n == "^B2" || n == "^B3" || n == "^BQ" || n == "^BX") {
            // Only the barcode command is stored here; it is encoded when the field closes, once
            // its data is known.
            m_codigo = c;
        } else if (n == "^PW") {
            // A ^PW or ^LL without a number leaves the current size as it is.
            if (const auto v = numero(p, 0))
                m_f.largura = int(std::clamp(*v, 0.0, 1e9));
        } else if (n == "^LL") {
            if (const auto v = numero(p, 0))
                m_f.altura = int(std::clamp(*v, 0.0, 1e9));
        } else if (n == "^LH") {
            // Missing parameters keep the current home; given ones are clamped like field
            // coordinates.
            m_lh = QPointF(coordenada(numero(p, 0).value_or(m_lh.x())), coordenada(numero(p, 1).value_or(m_lh.y())));
        } else if (n == "^LR") {
            m_lr = simNao(p, 0, false);
        } else if (n == "^PQ") {
            m_f.quantidade = int(std::clamp(numero(p, 0).value_or(1), 1.0, 99999999.0));
        } else if (n == "^CI") {
            // textoDoCampo decodes only 28 as UTF-8. These other four values are decoded byte by
            // byte and noted.
            m_conjunto = int(numero(p, 0).value_or(0));
            if (m_conjunto == 29 || m_conjunto == 30 || m_conjunto == 31 || m_conjunto == 36)
                naoDesenhado(QStringLiteral("^CI%1 (texto lido como Windows-1252)").arg(m_conjunto));
        } else if (!semEfeitoNoDesenho().count(n)) {
            ++m_desconhecidos[n];
        }
    }

    Fonte fonte(char l, std::optional<double> h, std::optional<double> w)
    {
        double altura, largura;
        if (l == '0' || l == '@') {
            // Scalable fonts: height comes from h, else from w, else from the current default
            // ('0') or 15 ('@'). Width defaults to the height.
            altura = h.value_or(w.value_or(l == '0' ? m_fonte.altura : 15));
            largura = w.value_or(altura);
        } else {
            const auto [ha, wa] = celulaBitmap(l);
            altura = h.value_or(ha);
            // Bitmap fonts scale the cell width to a given height. Example: ^AB,22 gives height 22
            // and width 7·22/11 = 14.
            largura = w.value_or(h ? ha > 0 ? wa * altura / ha : wa : wa);
        }
        altura = std::max(1.0, altura);
        largura = std::max(1.0, largura);
        // An oversized height is clamped and the width is scaled by the same factor; the width
        // alone is then capped at alturaFonte as well.
        if (altura > m_limites.alturaFonte) {
            limitar(QStringLiteral("fonte de %1 pontos limitada a %2").arg(altura).arg(m_limites.alturaFonte));
            largura = largura * m_limites.alturaFonte / altura;
            altura = m_limites.alturaFonte;
        }
        largura = std::min(largura, double(m_limites.alturaFonte));
        return {l, altura, largura};
    }

    void fonteDoCampo(char l, const std::vector<QByteArray> &p)
    {
        // ^A's orientation defaults to ^FW and applies only to this field.
        m_orientacaoCampo = orientacao(letra(p, 0, m_fw), m_fw);
        m_fonteCampo = fonte(l, numero(p, 1), numero(p, 2));
    }

    void grafico(const QByteArray &n, const std::vector<QByteArray> &p)
    {
        Campo g = novoCampo();
        // ^GC's parameters are diameter, thickness and colour. The others are width, height,
        // thickness, colour, then rounding or direction. medida raises every value to at least 1.
        g.espessura = int(medida(numero(p, n == "^GC" ? 1 : 2).value_or(1), n));
        // Any colour letter except W draws black.
        g.preto = letra(p, n == "^GC" ? 2 : 3, 'B') != 'W';
        if (n == "^GC") {
            g.tipo = Campo::Tipo::Elipse;
            g.w = g.h = int(medida(numero(p, 0).value_or(3), n));
        } else {
            g.tipo = n == "^GB" ? Campo::Tipo::Caixa : n == "^GE" ? Campo::Tipo::Elipse : Campo::Tipo::Diagonal;
            g.w = int(medida(numero(p, 0).value_or(g.espessura), n));
            g.h = int(medida(numero(p, 1).value_or(g.espessura), n));
        }
        // Sides are never thinner than the line. Example: "^GB0,0,3" gives medida(0) = 1, then
        // max(1,3) = 3, so a 3×3 box.
        g.w = std::max(g.w, g.espessura);
        g.h = std::max(g.h, g.espessura);
        if (n == "^GB")
            g.arredondamento = int(std::clamp(numero(p, 4).value_or(0), 0.0, 8.0));
        if (n == "^GD") {
            const char o = letra(p, 4, 'R');
            g.inclinadaEsquerda = o == 'L' || o == '\\';
        }
        acrescentar(std::move(g));
        // Marks the field so its ^FD does not also become text.
        m_grafico = true;
    }

    Campo novoCampo() const
    {
        Campo c;
        c.origem = m_origem;
        c.naLinhaBase = m_naLinhaBase;
        // ^A's orientation wins over ^FW; reverse comes from ^FR or ^LR.
        c.orientacao = m_orientacaoCampo.value_or(m_fw);
        c.reverso = m_reverso || m_lr;
        return c;
    }

    void fecharCampo()
    {
        // A barcode takes precedence; without data it draws nothing. Text is drawn only for a
        // field with data and no graphic.
        if (m_codigo) {
            if (m_temDados)
                codigo();
        } else if (m_temDados && !m_grafico) {
            texto();
        }
        // Only per-field state is reset. m_origem and the ^FB sizes persist, so a field without
        // ^FO is placed at the previous one's origin.
        m_dados.clear();
        m_temDados = false;
        m_grafico = false;
        m_codigo.reset();
        m_indicador.reset();
        m_reverso = false;
        m_bloco = false;
        m_fonteCampo.reset();
        m_orientacaoCampo.reset();
    }

    // ^FH is decoded at close, after all ^FD pieces are joined.
    QByteArray dadosDoCampo() const { return m_indicador ? decodificarHex(m_dados, *m_indicador) : m_dados; }

    void texto()
    {
        Campo t = novoCampo();
        t.tipo = Campo::Tipo::Texto;
        t.texto = textoDoCampo(dadosDoCampo(), m_conjunto);
        // Text is cut after decoding, so the limit counts characters, not bytes.
        if (t.texto.size() > m_limites.caracteres) {
            limitar(QStringLiteral("campo de %1 caracteres cortado em %2").arg(t.texto.size()).arg(m_limites.caracteres));
            t.texto.truncate(m_limites.caracteres);
        }
        // The field's ^A font wins over the ^CF default.
        const Fonte f = m_fonteCampo.value_or(m_fonte);
        t.fonte = f.letra;
        t.altura = f.altura;
        t.largura = f.largura;
        t.bloco = m_bloco;
        t.blocoLargura = m_blocoLargura;
        t.blocoLinhas = m_blocoLinhas;
        t.blocoEspaco = m_blocoEspaco;
        t.blocoAlinhamento = m_blocoAlinhamento;
        acrescentar(std::move(t));
    }

    void codigo()
    {
        const QByteArray &n = m_codigo->nome;
        const auto p = separarParametros(m_codigo->parametros);
        Campo c = novoCampo();
        c.tipo = Campo::Tipo::Codigo;
        c.comando = n;
        // Every barcode reads its orientation from parameter 0; ^BQ then forces N.
        c.orientacao = orientacao(letra(p, 0, m_fw), m_fw);
        c.modulo = m_modulo;
        PedidoCodigo &k = c.codigo;
        k.razao = m_razao;
        QByteArray dados = dadosDoCampo();
        double altura = m_alturaCodigo;
        if (n == "^BC") {
            altura = alturaCodigo(numero(p, 1).value_or(altura));
            k.legivel = simNao(p, 2, true);
            c.textoAcima = simNao(p, 3, false);
            // Mode D selects GS1-128. Mode N strips the invocations. Other modes keep the data as
            // it is.
            const char modo = letra(p, 5, 'N');
            k.tipo = modo == 'D' ? TipoCodigo::Gs1_128 : TipoCodigo::Code128;
            if (modo == 'N')
                dados = semInvocacoes(dados);
        } else if (n == "^BE") {
            k.tipo = TipoCodigo::Ean13;
            altura = alturaCodigo(numero(p, 1).value_or(altura));
            k.legivel = simNao(p, 2, true);
            c.textoAcima = simNao(p, 3, false);
            // The printer takes twelve digits, zeros in front, and adds the check digit.
            dados = dados.left(12).rightJustified(12, '0');
        } else if (n == "^B2") {
            k.tipo = TipoCodigo::Intercalado2de5;
            altura = alturaCodigo(numero(p, 1).value_or(altura));
            k.legivel = simNao(p, 2, true);
            c.textoAcima = simNao(p, 3, false);
            k.digitoControle = simNao(p, 4, false);
        } else if (n == "^B3") {
            k.tipo = TipoCodigo::Code39;
            k.digitoControle = simNao(p, 1, false);
            altura = alturaCodigo(numero(p, 2).value_or(altura));
            k.legivel = simNao(p, 3, true);
            c.textoAcima = simNao(p, 4, false);
        } else if (n == "^BQ") {
            k.tipo = TipoCodigo::Qr;
            k.legivel = false;
            c.orientacao = 'N';
            // The default magnification depends on dots per mm; for example 12 gives 3.
            const double padrao = m_ppmm >= 24 ? 6 : m_ppmm >= 12 ? 3 : 2;
            c.modulo = std::clamp(numero(p, 2).value_or(padrao), 1.0, 10.0);
            // Field data: error correction, input mode, a comma, then the data.
            const char nivel = dados.isEmpty() ? 'Q' : char(QChar::fromLatin1(dados[0]).toUpper().toLatin1());
            k.correcaoQr = nivel == 'L' ? 1 : nivel == 'M' ? 2 : nivel == 'H' ? 4 : 3;
            const qsizetype virgula = dados.indexOf(',');
            // The data is cut only when a comma falls within its first three bytes, so "QA,123"
            // gives "123". Data without an early comma is kept whole, level letter included.
            if (virgula >= 0 && virgula <= 2)
                dados = dados.mid(virgula + 1);
        } else {  // ^BX
            k.tipo = TipoCodigo::DataMatrix;
            k.legivel = false;
            // The default module is half the dots per mm, at least 1; for example 8 gives 4. The
            // module is clamped to 1..100.
            c.modulo = std::clamp(numero(p, 1).value_or(std::max(1.0, double(m_ppmm) / 2)), 1.0, 100.0);
            const int qualidade = int(numero(p, 2).value_or(0));
            // A missing quality reads as 0, so it is noted and skipped too.
            if (qualidade != 200) {
                naoDesenhado(QStringLiteral("^BX qualidade %1 (só ECC 200 é desenhada)").arg(qualidade));
                return;
            }
        }
        // Height in modules is dots over module size; for example 100 dots with module 2 gives 50.
        k.alturaModulos = altura / c.modulo;
        if (dados.size() > m_limites.dadosCodigo) {
            naoDesenhado(QStringLiteral("%1 com %2 bytes (mais que %3)").arg(QString::fromLatin1(n)).arg(dados.size()).arg(m_limites.dadosCodigo));
            return;
        }
        // The first barcode over the limit adds the note and moves the counter past the limit.
        // Later barcodes return at the next check without further work.
        if (m_codigos == m_limites.codigos) {
            limitar(QStringLiteral("mais de %1 códigos de barras: o resto não foi desenhado").arg(m_limites.codigos));
            ++m_codigos;
            return;
        }
        if (m_codigos > m_limites.codigos)
            return;
        ++m_codigos;
        k.dados = dados;
        acrescentar(std::move(c));
    }

    /// ^BC in its normal mode: ">" and a character choose a code set or a
    /// function; ">>" is one ">". The data read back is what remains.
    static QByteArray semInvocacoes(const QByteArray &dados)
    {
        QByteArray out;
        for (qsizetype i = 0; i < dados.size(); ++i) {
            if (dados[i] == '>' && i + 1 < dados.size()) {
                if (dados[i + 1] == '>')
                    out += '>';
                ++i;
                continue;
            }
            out += dados[i];
        }
        return out;
    }

    void acrescentar(Campo c)
    {
        // Past the limit, the field is dropped with a note; earlier fields stay.
        if (m_f.campos.size() >= m_limites.campos) {
            limitar(QStringLiteral("mais de %1 campos: o resto não foi desenhado").arg(m_limites.campos));
            return;
        }
        m_f.campos.push_back(std::move(c));
    }

    double coordenada(double v) const { return std::clamp(v, 0.0, 32000.0); }

    double medida(double v, const QByteArray &comando)
    {
        // Values above ladoMaximo are clamped with a note; values below 1 are raised to 1 quietly.
        if (v > m_limites.ladoMaximo) {
            limitar(QStringLiteral("%1 %2 limitado a %3").arg(QString::fromLatin1(comando)).arg(v).arg(m_limites.ladoMaximo));
            return m_limites.ladoMaximo;
        }
        return std::max(1.0, v);
    }

    double alturaCodigo(double v)
    {
        if (v > m_limites.ladoMaximo) {
            limitar(QStringLiteral("código de barras de %1 pontos de altura limitado a %2").arg(v).arg(m_limites.ladoMaximo));
            return m_limites.ladoMaximo;
        }
        return std::max(1.0, v);
    }

    int lado(int v, const QString &comando)
    {
        if (v > m_limites.ladoMaximo) {
            limitar(QStringLiteral("%1 %2 limitado a %3").arg(comando).arg(v).arg(m_limites.ladoMaximo));
            return m_limites.ladoMaximo;
        }
        return std::max(1, v);
    }

    void limitar(const QString &texto)
    {
        // Messages are kept without duplicates, at most 20 in the list.
        if (!m_f.limitados.contains(texto) && m_f.limitados.size() < 20)
            m_f.limitados << texto;
    }

    void naoDesenhado(const QString &texto)
    {
        if (!m_f.naoDesenhado.contains(texto) && m_f.naoDesenhado.size() < 20)
            m_f.naoDesenhado << texto;
    }

    // Read only for the ^BQ and ^BX default module sizes.
    int m_ppmm;
    Limites m_limites;
    Formato m_f;
    bool m_fimDoPrimeiro = false;
    std::map<QByteArray, int> m_desconhecidos;
    // Counts accepted barcodes, plus one once the limit is passed.
    std::size_t m_codigos = 0;

    // the format's state
    QPointF m_lh;
    Fonte m_fonte;
    char m_fw = 'N';
    bool m_lr = false;
    int m_conjunto = 0;
    // ^BY defaults: module 2 dots, ratio 3, height 10 dots.
    double m_modulo = 2, m_razao = 3, m_alturaCodigo = 10;

    // the open field
    QPointF m_origem;
    bool m_naLinhaBase = false;
    QByteArray m_dados;
    bool m_temDados = false;
    bool m_grafico = false;
    // The pending barcode command of the open field, if any.
    std::optional<ComandoZpl> m_codigo;
    std::optional<char> m_indicador;
    bool m_reverso = false;
    bool m_bloco = false;
    // Kept between fields, but used only while m_bloco is set.
    int m_blocoLargura = 0, m_blocoLinhas = 1, m_blocoEspaco = 0;
    char m_blocoAlinhamento = 'L';
    std::optional<Fonte> m_fonteCampo;
    std::optional<char> m_orientacaoCampo;
};

} // namespace

Formato interpretar(const QByteArray &zpl, int pontosPorMm, int larguraPadrao, int alturaPadrao, const Limites &limites)
{
    return Leitor(pontosPorMm, larguraPadrao, alturaPadrao, limites).ler(zpl);
}

} // namespace tervo::zpl
