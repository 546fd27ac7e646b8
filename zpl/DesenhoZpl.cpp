#include "DesenhoZpl.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace tervo::zpl {

namespace {

/// Where a field's own frame lands: (0,0) at its origin, turned by its
/// orientation; `largura` x `altura` is the field unturned, so that ^FO keeps
/// the turned field's top left corner at the origin as the printer does.
QTransform posicionar(const Campo &c, double largura, double altura)
{
    QTransform t;
    const double x = c.origem.x(), y = c.origem.y();
    if (c.naLinhaBase) {
        t.translate(x, y);
        t.rotate(c.orientacao == 'R' ? 90 : c.orientacao == 'I' ? 180 : c.orientacao == 'B' ? 270 : 0);
        return t;
    }
    switch (c.orientacao) {
    case 'R': t.translate(x + altura, y); t.rotate(90); break;
    case 'I': t.translate(x + largura, y + altura); t.rotate(180); break;
    case 'B': t.translate(x, y + largura); t.rotate(270); break;
    default: t.translate(x, y);
    }
    return t;
}

/// Paints in the field's colour: black, white, or inverting what is under it (^FR, ^LR).
void tinta(QPainter &p, const Campo &c, bool preto)
{
    p.setCompositionMode(c.reverso ? QPainter::RasterOp_SourceXorDestination : QPainter::CompositionMode_SourceOver);
    const QColor cor = c.reverso || !preto ? Qt::white : Qt::black;
    p.setPen(cor);
    p.setBrush(cor);
}

struct FonteCampo {
    QFont fonte;
    double escalaX = 1;
    double topo = 0;  ///< baseline below the cell's top: the capitals start at the origin
};

FonteCampo fonteDoCampo(const Campo &c)
{
    FonteCampo f;
    const bool escalavel = c.fonte == '0' || c.fonte == '@';
    f.fonte = QFont(escalavel ? QStringLiteral("DejaVu Sans") : QStringLiteral("DejaVu Sans Mono"));
    f.fonte.setPixelSize(std::max(1, int(std::lround(c.altura))));
    f.fonte.setBold(c.fonte == '0');  // the printer's font 0 is a bold condensed sans
    f.fonte.setHintingPreference(QFont::PreferNoHinting);
    const QFontMetricsF m(f.fonte);
    // Font 0 at equal height and width is condensed; a bitmap font's width is its cell's.
    const double avanco = m.horizontalAdvance(QLatin1Char('0'));
    f.escalaX = escalavel ? 0.8 * c.largura / c.altura : avanco > 0 ? c.largura / avanco : 1;
    f.topo = m.capHeight();
    return f;
}

/// The lines of a field: one, or those of its ^FB block ("\&" breaks a line,
/// words wrap at the block's width).
QStringList linhas(const Campo &c, const QFontMetricsF &m, double escalaX)
{
    if (!c.bloco)
        return {c.texto};
    const double largura = c.blocoLargura / escalaX;
    QStringList out;
    for (const QString &paragrafo : c.texto.split(QStringLiteral("\\&"))) {
        QString linha;
        for (const QString &palavra : paragrafo.split(u' ')) {
            const QString tentativa = linha.isEmpty() ? palavra : linha + u' ' + palavra;
            if (linha.isEmpty() || m.horizontalAdvance(tentativa) <= largura) {
                linha = tentativa;
                continue;
            }
            out << linha;
            linha = palavra;
            if (out.size() > c.blocoLinhas)
                break;
        }
        out << linha;
        if (out.size() > c.blocoLinhas)
            break;
    }
    return out;
}

void desenharTexto(QPainter &p, const Campo &c)
{
    const FonteCampo f = fonteDoCampo(c);
    const QFontMetricsF m(f.fonte);
    QStringList ls = linhas(c, m, f.escalaX);
    const double passo = c.altura + (c.bloco ? c.blocoEspaco : 0);
    // A block with more lines than it holds prints the rest over its last line, as the printer does.
    const int nLinhas = c.bloco ? std::min<int>(c.blocoLinhas, ls.size()) : 1;
    double larguraTexto = 0;
    for (const QString &l : ls)
        larguraTexto = std::max(larguraTexto, m.horizontalAdvance(l) * f.escalaX);
    const double largura = c.bloco && c.blocoLargura > 0 ? c.blocoLargura : larguraTexto;
    const double altura = nLinhas * passo;
    p.save();
    p.setTransform(posicionar(c, largura, altura), true);
    p.setRenderHint(QPainter::Antialiasing, !c.reverso);
    p.setRenderHint(QPainter::TextAntialiasing, !c.reverso);
    tinta(p, c, true);
    p.setFont(f.fonte);
    p.scale(f.escalaX, 1);
    const double topo = c.naLinhaBase ? 0 : f.topo;
    for (qsizetype i = 0; i < ls.size(); ++i) {
        const double w = m.horizontalAdvance(ls[i]) * f.escalaX;
        double x = 0;
        if (c.bloco && c.blocoAlinhamento == 'C')
            x = (largura - w) / 2;
        else if (c.bloco && c.blocoAlinhamento == 'R')
            x = largura - w;
        const double y = topo + std::min<qsizetype>(i, nLinhas - 1) * passo;
        p.drawText(QPointF(x / f.escalaX, y), ls[i]);
    }
    p.restore();
}

void desenharGrafico(QPainter &p, const Campo &c)
{
    const double w = c.w, h = c.h, t = c.espessura;
    QPointF o = c.origem;
    if (c.naLinhaBase)
        o.ry() -= h;
    QPainterPath caminho;
    caminho.setFillRule(Qt::OddEvenFill);
    const QRectF fora(o, QSizeF(w, h));
    const QRectF dentro = fora.adjusted(t, t, -t, -t);
    const bool cheio = 2 * t >= std::min(w, h);
    switch (c.tipo) {
    case Campo::Tipo::Caixa: {
        const double raio = c.arredondamento / 8.0 * std::min(w, h) / 2;
        caminho.addRoundedRect(fora, raio, raio);
        if (!cheio)
            caminho.addRoundedRect(dentro, std::max(0.0, raio - t), std::max(0.0, raio - t));
        break;
    }
    case Campo::Tipo::Elipse:
        caminho.addEllipse(fora);
        if (!cheio)
            caminho.addEllipse(dentro);
        break;
    default: {  // diagonal, as thick as `t` across
        const double e = std::min(t, w);
        QPolygonF poligono;
        if (c.inclinadaEsquerda)
            poligono << o << o + QPointF(e, 0) << o + QPointF(w, h) << o + QPointF(w - e, h);
        else
            poligono << o + QPointF(0, h) << o + QPointF(e, h) << o + QPointF(w, 0) << o + QPointF(w - e, 0);
        caminho.addPolygon(poligono);
        caminho.closeSubpath();
    }
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, c.tipo != Campo::Tipo::Caixa && !c.reverso);
    tinta(p, c, c.preto);
    p.setPen(Qt::NoPen);
    p.drawPath(caminho);
    p.restore();
}

/// Returns why the barcode was not drawn, or nothing.
QString desenharCodigo(QPainter &p, const Campo &c)
{
    const FormaCodigo f = codificar(c.codigo);
    if (!f.erro.isEmpty())
        return f.erro;
    const double s = c.modulo;
    double topoTexto = 0, deslocamento = 0;
    if (c.textoAcima && !f.textos.empty()) {
        for (const TextoCodigo &t : f.textos)
            topoTexto = std::max(topoTexto, t.tamanho * s);
        deslocamento = topoTexto * 1.1;
    }
    const double largura = f.largura * s;
    const double altura = c.textoAcima ? c.codigo.alturaModulos * s + deslocamento : f.altura * s;
    Campo ancorado = c;
    if (c.naLinhaBase && c.orientacao == 'N') {
        // ^FT places a barcode's bars on the origin, their bottom edge on its line.
        ancorado.naLinhaBase = false;
        ancorado.origem.ry() -= c.codigo.alturaModulos * s + deslocamento;
    }
    p.save();
    p.setTransform(posicionar(ancorado, largura, altura), true);
    p.setRenderHint(QPainter::Antialiasing, false);
    tinta(p, c, true);
    p.setPen(Qt::NoPen);
    for (const QRectF &r : f.barras)
        p.drawRect(QRectF(r.x() * s, r.y() * s + deslocamento, r.width() * s, r.height() * s));
    p.setRenderHint(QPainter::TextAntialiasing, !c.reverso);
    p.setPen(c.reverso ? Qt::white : Qt::black);
    for (const TextoCodigo &t : f.textos) {
        QFont fonte(QStringLiteral("DejaVu Sans"));
        fonte.setPixelSize(std::max(1, int(std::lround(t.tamanho * s))));
        p.setFont(fonte);
        const double w = QFontMetricsF(fonte).horizontalAdvance(t.texto);
        double x = t.x * s;
        if (t.alinhamento == 0)
            x -= w / 2;
        else if (t.alinhamento == 2)
            x -= w;
        const double y = c.textoAcima ? topoTexto * 0.9 : t.linhaBase * s;
        p.drawText(QPointF(x, y), t.texto);
    }
    p.restore();
    return {};
}

/// The band under the label: what the picture leaves out, never silently.
QStringList notas(const EtiquetaDesenhada &e)
{
    QStringList out;
    if (!e.naoDesenhado.isEmpty())
        out << QStringLiteral("não desenhado: ") + e.naoDesenhado.join(QStringLiteral(", "));
    if (!e.limitados.isEmpty())
        out << QStringLiteral("limitado: ") + e.limitados.join(QStringLiteral("; "));
    return out;
}

} // namespace

EtiquetaDesenhada desenharZpl(const QByteArray &zpl, const OpcoesDesenho &opcoes)
{
    const int ppmm = std::clamp(opcoes.pontosPorMm, 1, 48);
    const int largura = opcoes.larguraPadrao > 0 ? opcoes.larguraPadrao : 100 * ppmm;
    const int altura = opcoes.alturaPadrao > 0 ? opcoes.alturaPadrao : 75 * ppmm;
    Formato formato = interpretar(zpl, ppmm, largura, altura, opcoes.limites);

    EtiquetaDesenhada e;
    e.areaEtiqueta = QRect(0, 0, formato.largura, formato.altura);
    e.quantidade = formato.quantidade;
    e.limitados = formato.limitados;
    e.naoDesenhado = formato.naoDesenhado;

    QImage etiqueta(formato.largura, formato.altura, QImage::Format_RGB32);
    etiqueta.fill(Qt::white);
    {
        QPainter p(&etiqueta);
        for (const Campo &c : formato.campos) {
            if (c.tipo == Campo::Tipo::Texto) {
                desenharTexto(p, c);
            } else if (c.tipo == Campo::Tipo::Codigo) {
                const QString erro = desenharCodigo(p, c);
                if (!erro.isEmpty() && e.naoDesenhado.size() < 40)
                    e.naoDesenhado << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(c.comando), erro);
            } else {
                desenharGrafico(p, c);
            }
        }
    }

    const QStringList texto = notas(e);
    if (texto.isEmpty()) {
        e.imagem = std::move(etiqueta);
    } else {
        // As wide as the label (a narrow one gets a wider band), some 30 characters a line at least.
        const int larguraTotal = std::max(formato.largura, 400);
        QFont fonte(QStringLiteral("DejaVu Sans"));
        fonte.setPixelSize(std::clamp(larguraTotal / 30, 12, 3 * std::max(ppmm, 4)));
        const int margem = fonte.pixelSize() / 2;
        const QRect caixa(margem, 0, larguraTotal - 2 * margem, 1 << 20);
        const QString junto = texto.join(u'\n');
        const int alturaNotas = QFontMetrics(fonte).boundingRect(caixa, Qt::TextWordWrap, junto).height() + 2 * margem;
        e.imagem = QImage(larguraTotal, formato.altura + alturaNotas, QImage::Format_RGB32);
        e.imagem.fill(QColor(0xE0, 0xE0, 0xE0));
        QPainter p(&e.imagem);
        p.drawImage(0, 0, etiqueta);
        p.setFont(fonte);
        p.setPen(QColor(0xB0, 0x00, 0x00));
        p.drawText(QRect(margem, formato.altura + margem, caixa.width(), alturaNotas), Qt::TextWordWrap, junto);
    }
    e.imagem.setDotsPerMeterX(ppmm * 1000);
    e.imagem.setDotsPerMeterY(ppmm * 1000);
    return e;
}

} // namespace tervo::zpl
