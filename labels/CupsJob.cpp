/*
 * Sends label data to a CUPS print queue. destinoCups resolves the queue name, falling back to the
 * CUPS default, and checks that the queue exists. imprimirNoCups then creates a job and streams
 * one document into it. The CupsResultado it returns records the stage that failed and the CUPS
 * error code.
 */
#include "CupsJob.h"

#include <cups/cups.h>

namespace tervo {

// The destination list is freed right after the lookup; the returned name is built from destino's
// own bytes, not from that list. Returns nullopt when there is no default queue or no queue of
// that name.
std::optional<QString> destinoCups(const QString &impressora)
{
    QByteArray destino = impressora.toUtf8();
    if (destino.isEmpty()) {
        const char *padrao = cupsGetDefault2(CUPS_HTTP_DEFAULT);
        if (!padrao)
            return std::nullopt;
        destino = padrao;
    }
    cups_dest_t *dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    const bool existe = cupsGetDest(destino.constData(), nullptr, n, dests) != nullptr;
    cupsFreeDests(n, dests);
    return existe ? std::optional<QString>(QString::fromUtf8(destino)) : std::nullopt;
}

CupsResultado imprimirNoCups(const QString &impressora, const QByteArray &dados, bool raw, const QString &titulo,
                             bool (*leitura)(const QString &, QByteArray *), const QString &arquivo)
{
    CupsResultado r;
    const std::optional<QString> conhecido = destinoCups(impressora);
    if (!conhecido) {
        r.falha = CupsResultado::Etapa::Impressora;
        r.codigo = int(cupsLastError());
        return r;
    }
    const QByteArray destino = conhecido->toUtf8();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, destino.constData(), titulo.toUtf8().constData(), 0, nullptr);
    if (job <= 0) {
        r.falha = CupsResultado::Etapa::Job;
        r.codigo = int(cupsLastError());
        return r;
    }
    QByteArray conteudo = dados;
    // When a reader is given, the file named by arquivo replaces dados. If the read fails, the job
    // already created is cancelled.
    if (leitura && !leitura(arquivo, &conteudo)) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, destino.constData(), job, 0);
        r.falha = CupsResultado::Etapa::Transferencia;
        r.codigo = 2;  // the file is not there, as the system reports it
        return r;
    }
    const char *formato = raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_TEXT;
    // raw sends the bytes to the printer as they are, while text lets CUPS treat them as plain
    // text. If either the start or the write fails, the document is finished before the job is
    // cancelled.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, destino.constData(), job, "etiqueta", formato, 1) != HTTP_STATUS_CONTINUE
        || cupsWriteRequestData(CUPS_HTTP_DEFAULT, conteudo.constData(), size_t(conteudo.size())) != HTTP_STATUS_CONTINUE) {
        r.falha = CupsResultado::Etapa::Transferencia;
        r.codigo = int(cupsLastError());
        cupsFinishDocument(CUPS_HTTP_DEFAULT, destino.constData());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, destino.constData(), job, 0);
        return r;
    }
    // All the data has been written at this point; a non-OK answer here is recorded as a
    // scheduling failure, and the job is not cancelled.
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, destino.constData()) != IPP_STATUS_OK) {
        r.falha = CupsResultado::Etapa::Escalonamento;
        r.codigo = int(cupsLastError());
    }
    return r;
}

} // namespace tervo
