#include "CaixaString.h"

#include "Cp1252.h"
#include "ErrosEsteira.h"
#include "FormatSettings.h"
#include "TextoPacote.h"

namespace tervo {

PartesCaixa partesDaCaixa(const QString &caixa)
{
    PartesCaixa p;
    p.codigoProduto = caixa.mid(0, 9);
    p.numeroCaixa = caixa.mid(9, 10);
    p.temperatura = caixa.mid(19, 1);
    p.tipoLinha = caixa.mid(20, 1);
    p.pecas = caixa.mid(22, 2);
    QString peso = caixa.mid(25);
    const qsizetype g = peso.indexOf(u'g');
    if (g >= 0)
        peso.remove(g, 1);
    p.peso = peso;
    return p;
}

std::optional<double> numeroDaCaixa(const QString &texto, QChar decimal)
{
    const QString t = texto.trimmed();
    qsizetype digitos = 0, separadores = 0;
    for (const QChar c : t) {
        if (c >= u'0' && c <= u'9')
            ++digitos;
        else if (!decimal.isNull() && c == decimal)
            ++separadores;
        else
            return std::nullopt;
    }
    if (digitos == 0 || separadores > 1)
        return std::nullopt;
    QString emPonto = t;
    if (!decimal.isNull())
        emPonto.replace(decimal, u'.');
    bool ok = false;
    const double v = emPonto.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

namespace {

/// `texto` as a field of `largura` digits: blanks around and the zeros that
/// do not fit dropped, then zero-padded; empty when it is no such number.
QString campoNumerico(const QString &texto, qsizetype largura)
{
    QString t = texto.trimmed();
    if (t.isEmpty())
        return {};
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return {};
    while (t.size() > largura && t.front() == u'0')
        t.remove(0, 1);
    if (t.size() > largura)
        return {};
    return CompletaZerosEsquerda(t, int(largura));
}

} // namespace

CaixaMontada montarCaixa(const CamposCaixa &c)
{
    const QString produto = campoNumerico(c.produto, 9);
    const QString preEtiqueta = campoNumerico(c.preEtiqueta, 10);
    if (produto.isEmpty() || preEtiqueta.isEmpty())
        return {{}, ErroEsteira::E0001};
    // Three positions, of which the cycle reads the last two: hundreds would be
    // lost. A count that is no number was not read; one read but past 99 is more
    // pieces than a box may carry, refused as the item's maximum refuses it.
    if (campoNumerico(c.pecas, c.pecas.size()).isEmpty())
        return {{}, ErroEsteira::E0010};
    const QString pecas = campoNumerico(c.pecas, 2);
    if (pecas.isEmpty())
        return {{}, ErroEsteira::E0012};
    const QChar decimal = db::formatSettings().decimalSeparator;
    if (!numeroDaCaixa(c.gramas, decimal) || c.gramas.trimmed() != c.gramas)
        return {{}, ErroEsteira::E0002};
    return {produto + preEtiqueta + c.temperatura + c.tipoLinha + u'0' + pecas + u'%' + c.gramas + u'g', std::nullopt};
}

QString caixaIlegivel() { return QString(29, u'0') + u'g'; }

QString caixaDoLeitor(const QString &leitor, std::optional<double> kg)
{
    if (leitor.size() != kTamanhoLeitor)
        return caixaIlegivel();
    if (!kg)
        return leitor;
    return leitor + QString::number(*kg * 1000, 'f', 0) + u'g';
}

MensagemAplipack lerMensagemAplipack(const QString &mensagem)
{
    MensagemAplipack m;
    m.idAlfa = mensagem.mid(2, 7);
    bool ok = false;
    const qlonglong produto = mensagem.mid(10, 6).trimmed().toLongLong(&ok);
    m.codigoProduto = ok ? QString::number(produto) : QString();
    m.pecas = mensagem.mid(16, 3);
    if (const auto kg = numeroDaCaixa(mensagem.mid(20, 5), u'.'))
        m.pesoGramas = QString::number(*kg * 1000, 'f', 0);
    return m;
}

CamposCaixa camposAplipack(const MensagemAplipack &m, const QString &idPreEtiqueta)
{
    CamposCaixa c;
    // A product that is no number reads as none: the cycle rejects product 0.
    c.produto = m.codigoProduto.isEmpty() ? QStringLiteral("0") : m.codigoProduto;
    c.preEtiqueta = idPreEtiqueta;
    c.pecas = m.pecas;
    c.gramas = m.pesoGramas;
    return c;
}

QString caixaAplipack(const MensagemAplipack &m, const QString &idPreEtiqueta)
{
    return montarCaixa(camposAplipack(m, idPreEtiqueta)).caixa;
}

QStringList DivisorTorfresma::alimentar(const QByteArray &dados)
{
    // An overlong message is dropped whole, up to its "g", however the reads cut it.
    m_descartou = false;
    QStringList mensagens;
    for (qsizetype de = 0; de < dados.size();) {
        const qsizetype g = dados.indexOf('g', de);
        const qsizetype corpo = (g < 0 ? dados.size() : g) - de;
        if (!m_descartando && m_pendente.size() + corpo > kMaxPendente) {
            m_pendente.clear();
            m_descartando = m_descartou = true;
        }
        if (!m_descartando)
            m_pendente += dados.mid(de, corpo);
        m_tamanho += corpo;
        if (g < 0)
            break;
        if (!m_descartando)
            mensagens << fromCp1252(m_pendente + 'g');
        m_pendente.clear();
        m_tamanho = 0;
        m_descartando = false;
        de = g + 1;
    }
    return mensagens;
}

QString DivisorTorfresma::esvaziar()
{
    const QString m = m_descartando ? QString() : fromCp1252(m_pendente);
    m_pendente.clear();
    m_tamanho = 0;
    m_descartando = false;
    return m;
}

} // namespace tervo
