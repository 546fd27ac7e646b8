/* Public interface of the automated production station plug-in
 * (libtervo_producao.so). This is the only header a host includes.
 *
 * Call order, all on the host's user-interface thread, with the host's
 * QApplication alive: DBSync, then Ex_F_ProducaoAutomatizada any number of
 * times, then LibExit before unloading the library. */
#ifndef TERVO_PRODUCAO_H
#define TERVO_PRODUCAO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TERVO_DB_HANDLE_VERSION 1

enum TervoDbBackend {
    TERVO_DB_SQLITE = 1,   /* connection is a sqlite3* */
    TERVO_DB_POSTGRES = 2  /* connection is a PGconn* */
};

/* What DBSync's `handle` points to: the host's open database session. The
 * host keeps ownership of the connection and keeps it open until LibExit. */
struct TervoDbHandle {
    uint32_t size;        /* sizeof(struct TervoDbHandle) */
    uint32_t version;     /* TERVO_DB_HANDLE_VERSION */
    int32_t backend;      /* enum TervoDbBackend */
    void *connection;     /* sqlite3* or PGconn* */
    const char *user;     /* SQLite only: the session user name (UTF-8); may be NULL */
};

#if defined(__GNUC__)
#define TERVO_EXPORT __attribute__((visibility("default")))
#else
#define TERVO_EXPORT
#endif

/* Adopts the host's session, loads and consumes the session parameters,
 * selects the operator's language. The first and third arguments are ignored. */
TERVO_EXPORT void DBSync(void *reserved1, void *handle, void *reserved3);

/* Creates and shows the station window; modal != 0 waits until it closes. */
TERVO_EXPORT void Ex_F_ProducaoAutomatizada(void *reserved, unsigned char modal);

/* Destroys the library's process-wide objects before unloading. */
TERVO_EXPORT void LibExit(void);

typedef void (*TervoDBSyncFn)(void *, void *, void *);
typedef void (*TervoExProducaoFn)(void *, unsigned char);
typedef void (*TervoLibExitFn)(void);

#ifdef __cplusplus
}
#endif

#endif
