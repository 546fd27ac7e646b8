/* The OPC client library the station loads on Asuan lines (libWTClient.so,
 * beside the host program). Its eleven entry points, C linkage. */
#ifndef TERVO_WTCLIENT_H
#define TERVO_WTCLIENT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A tag value: an integer or a text (zero-terminated, single-byte). */
typedef struct WTValor {
    int32_t tipo; /* 0 empty, 1 integer, 2 text */
    int64_t inteiro;
    char texto[256];
} WTValor;

typedef int32_t (*WTConnectOPC)(const char *maquina, const char *servidor, int32_t buffer);
typedef int32_t (*WTAddOPCGroup)(int32_t conexao, const char *grupo, int32_t *taxa, float *zonaMorta);
typedef int32_t (*WTNumberOfOPCItems)(int32_t conexao);
typedef int32_t (*WTGetOPCItemName)(int32_t conexao, int32_t indice, char *nome, int32_t tamanho);
typedef int32_t (*WTAddOPCItem)(int32_t conexao, int32_t grupo, const char *tag);
typedef int32_t (*WTReadOPCItem)(int32_t conexao, int32_t grupo, int32_t item, WTValor *valor, uint64_t *horario,
                                 uint16_t *qualidade);
typedef int32_t (*WTConvertFileTimeToVBDate)(const uint64_t *horario, double *data);
typedef int32_t (*WTWriteOPCItem)(int32_t conexao, int32_t grupo, int32_t item, const WTValor *valor, int32_t assincrono);
typedef void (*WTDisconnectOPC)(int32_t conexao);
typedef int32_t (*WTRemoveOPCItem)(int32_t conexao, int32_t grupo, int32_t item);
typedef int32_t (*WTRemoveOPCGroup)(int32_t conexao, int32_t grupo);

#ifdef __cplusplus
}
#endif

#endif
