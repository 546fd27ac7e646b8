#include "EtiquetaPng.h"

#include "DesenhoZpl.h"

#include <stdexcept>

namespace tervo::host {

namespace {

/// A label file is a few kilobytes; more is not a label, and is not read whole.
constexpr qint64 kMaiorArquivo = 16 << 20;

[[noreturn]] void falhar(const QString &mensagem) { throw std::runtime_error(mensagem.toStdString()); }

} // namespace

EtiquetaPng::EtiquetaPng(const QString &zpl, const QString &png, int pontosPorMm) : m_saida(png), m_pontosPorMm(pontosPorMm)
{
    QFile entrada(zpl);
    if (!entrada.open(QIODevice::ReadOnly))
        falhar(QStringLiteral("não foi possível ler %1: %2").arg(zpl, entrada.errorString()));
    m_texto = entrada.read(kMaiorArquivo);
    m_cortado = !entrada.atEnd();
    if (!m_saida.open(QIODevice::WriteOnly | QIODevice::Truncate))
        falhar(QStringLiteral("não foi possível criar %1: %2").arg(png, m_saida.errorString()));
}

EtiquetaPng::EtiquetaPng(const QByteArray &texto, const QString &png, int pontosPorMm)
    : m_texto(texto), m_saida(png), m_pontosPorMm(pontosPorMm)
{
    if (!m_saida.open(QIODevice::WriteOnly | QIODevice::Truncate))
        falhar(QStringLiteral("não foi possível criar %1: %2").arg(png, m_saida.errorString()));
}

QString EtiquetaPng::gravar()
{
    zpl::OpcoesDesenho opcoes;
    opcoes.pontosPorMm = m_pontosPorMm;
    const zpl::EtiquetaDesenhada e = zpl::desenharZpl(m_texto, opcoes);
    if (!e.imagem.save(&m_saida, "PNG") || !m_saida.flush())
        falhar(QStringLiteral("não foi possível gravar %1: %2").arg(m_saida.fileName(), m_saida.errorString()));
    QString resumo = QStringLiteral("%1: %2 x %3 pontos a %4 pontos/mm")
                         .arg(m_saida.fileName())
                         .arg(e.areaEtiqueta.width())
                         .arg(e.areaEtiqueta.height())
                         .arg(m_pontosPorMm);
    if (e.quantidade > 1)
        resumo += QStringLiteral("; %1 cópias").arg(e.quantidade);
    if (m_cortado)
        resumo += QStringLiteral("; arquivo lido só até %1 MiB").arg(kMaiorArquivo >> 20);
    if (!e.naoDesenhado.isEmpty())
        resumo += QStringLiteral("; não desenhado: ") + e.naoDesenhado.join(QStringLiteral(", "));
    if (!e.limitados.isEmpty())
        resumo += QStringLiteral("; limitado: ") + e.limitados.join(QStringLiteral("; "));
    return resumo;
}

} // namespace tervo::host
