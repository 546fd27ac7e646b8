#!/usr/bin/env bash
# Several stations on one PostgreSQL database: each its own headless tervo-host
# process on its own Torfresma line, fed by its own controller simulator at a
# fixed pace (--rate boxes a second): each box goes at its time, or as soon as
# the answer to the box before arrives when that is late, since a conveyor has
# one box on its scale at a time; the answer time counts from the box's due
# time, so a queue shows. Prints per station and in all boxes per second taken
# against offered, answer times (median, p99, max), the lock waits seen on the
# server, the CPU and memory of the processes, and the integrity check (every
# "200" box registered once on its own line's order, no box number and no lot
# sequence of a day twice, every lot's weight the sum of its boxes). Exit code 1
# when the check fails.
#
#   multi-estacao.sh --db postgresql://... [--stations N] [--rate R] [--seconds S | --boxes M]
#                    [--port-base P] [--init] [--save FILE]
#
# --rate is boxes a second a station (default 2.5, a line's pace; 0.1 to 1000).
# --seconds gives each station R*S boxes. --save writes the report, with the
# machine's load and the server's settings, to FILE and the answer time of
# every box next to it (FILE.caixas.gz); it refuses a server without fsync.
#
# The database needs the schema and the demo plant (tervo-host init-db --demo-data;
# --init does it). Line 100+k, order 3000+k and fresh pre-labels are made for
# station k on every run; the demo destination gets lots of 100 kg without samples,
# so the stations contend for the day's lot lock.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TERVO_BUILD_DIR:-$root/build}/bin
db="" stations=2 boxes=100 portbase=5200 init=0 rate=2.5 seconds="" save=""
uso="usage: $0 --db postgresql://... [--stations N] [--rate R] [--seconds S | --boxes M] [--port-base P] [--init] [--save FILE]"
while [ $# -gt 0 ]; do
  case "$1" in
    --db) db=$2; shift 2 ;;
    --stations) stations=$2; shift 2 ;;
    --boxes) boxes=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --port-base) portbase=$2; shift 2 ;;
    --init) init=1; shift ;;
    --save) save=$2; shift 2 ;;
    *) echo "$uso" >&2; exit 2 ;;
  esac
done
case "$db" in postgresql://*|postgres://*) ;; *) echo "--db: a postgresql:// URL" >&2; exit 2 ;; esac
for n in "$stations" "$boxes" "$portbase" ${seconds:+"$seconds"}; do
  [[ "$n" =~ ^[0-9]+$ ]] || { echo "numbers only: $n" >&2; exit 2; }
done
[[ "$rate" =~ ^[0-9]+([.][0-9]+)?$ ]] && awk -v r="$rate" 'BEGIN { exit !(r >= 0.1 && r <= 1000) }' \
  || { echo "--rate: boxes a second a station, 0.1 to 1000" >&2; exit 2; }
[ "$stations" -ge 1 ] && [ "$stations" -le 50 ] || { echo "--stations: 1 to 50" >&2; exit 2; }
if [ -n "$seconds" ]; then
  boxes=$(awk -v r="$rate" -v s="$seconds" 'BEGIN { b = r * s; printf "%d", b == int(b) ? b : int(b) + 1 }')
fi
[ "$boxes" -ge 1 ] || { echo "--boxes: at least 1" >&2; exit 2; }
work=$(mktemp -d /tmp/tervo-multi.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# One statement through the station's own SQL layer; rows without the header.
sql() { "$bin/tervo-host" sql --db "$db" "$1" | tail -n +2; }
# The server's own views and settings, through psql.
pg() { psql "$db" -qAtX -c "$1"; }
command -v psql >/dev/null || { echo "psql is needed for the server's waits and settings" >&2; exit 2; }

if [ "$init" = 1 ]; then
  "$bin/tervo-host" init-db --db "$db" >/dev/null
  [ "$(sql "select count(*) from tervo_pcp.linha_producao where id_linha_producao = 1")" = 1 ] \
    || "$bin/tervo-host" init-db --db "$db" --demo-data --label-folder "$work/etiquetas" >/dev/null
fi
[ "$(sql "select count(*) from tervo_pcp.linha_producao where id_linha_producao = 1")" = 1 ] \
  || { echo "no demo plant in the database (run with --init)" >&2; exit 2; }

# The demo printer is a folder: this run's, removed with it.
mkdir -p "$work/etiquetas"
sql "update tervo_pcp.parametro_balanca set porta_impressora_1 = '$work/etiquetas' where estacao = 'ESTACAO01' and porta_impressora_1 like '/%'" >/dev/null

# Lots that fill in four boxes, no samples: every few boxes a station opens a lot.
sql "update tervo_pec.destino_abate set utiliza_separacao_lote = 1, qtde_maxima_kg_lote = 100, tempo_parada_lote = 1, utiliza_coleta_lote = 0, controle_lote_por_op = 0" >/dev/null

declare -a first
for k in $(seq 1 "$stations"); do
  line=$((100 + k)) port=$((portbase + k)) order=$((3000 + k))
  # Station k's line, users, process, order and items: copies of the demo's line 1.
  sql "insert into tervo_pcp.linha_producao (id_linha_producao, codigo_empresa, descricao, ativa, codigo_almoxarifado_producao, fornecedor_esteira_automat, utiliza_esteira_automatizada, tipo_processo, codigo_fabrica, desativar_controle_pc_produz, permite_selecionar_op, id_layout_pre_etq_erro, imprime_etiqueta_erro, timeout_pesagem, host_automatizacao, port_automatizacao) select $line, codigo_empresa, 'MULTI $k - ESTEIRA TORFRESMA', 1, codigo_almoxarifado_producao, 'Torfresma', 1, tipo_processo, codigo_fabrica, desativar_controle_pc_produz, permite_selecionar_op, id_layout_pre_etq_erro, 0, timeout_pesagem, '127.0.0.1', $port from tervo_pcp.linha_producao where id_linha_producao = 1 and not exists (select 1 from tervo_pcp.linha_producao where id_linha_producao = $line)" >/dev/null
  sql "update tervo_pcp.linha_producao set port_automatizacao = $port where id_linha_producao = $line" >/dev/null
  sql "insert into tervo_pcp.usuario_linha_producao (id_usuario_linha_producao, usuario, id_linha_producao) select 1000 * $line + id_usuario_linha_producao, usuario, $line from tervo_pcp.usuario_linha_producao where id_linha_producao = 1 and not exists (select 1 from tervo_pcp.usuario_linha_producao where id_linha_producao = $line)" >/dev/null
  sql "insert into tervo_pcp.linha_producao_processo (id_linha_producao_processo, id_linha_producao, id_processo, sequencia, pesagem_entrada, pesagem_saida, agrupar, imprimir_etiqueta, codigo_almoxarifado) select $line, $line, 1, 1, 'A', 'M', 'A', 1, 3 from dual where not exists (select 1 from tervo_pcp.linha_producao_processo where id_linha_producao = $line)" >/dev/null
  sql "insert into tervo_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, data_programacao, situacao, prioridade, descricao) select $order, codigo_empresa, $line, trunc(sysdate), 'A', 1, 'OP multi $k' from tervo_pcp.tabela_pcp where id_tabela_pcp = 1001 and not exists (select 1 from tervo_pcp.tabela_pcp where id_tabela_pcp = $order)" >/dev/null
  sql "update tervo_pcp.tabela_pcp set data_programacao = trunc(sysdate), situacao = 'A' where id_tabela_pcp = $order" >/dev/null
  for item in 2001 2002; do
    sql "insert into tervo_pcp.item_tabela_pcp (id_item_tabela_pcp, id_tabela_pcp, sequencial_produto, situacao, prioridade, id_processo, quantidade_produzir, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, dias_validade, id_idioma, id_layout_exp, id_ordem_venda, operacao, codigo_almoxarifado) select 10 * $order + id_item_tabela_pcp - 2000, $order, sequencial_produto, 'A', prioridade, id_processo, 1000000, tipo_unidade_medida, qtd_minima_pecas, qtd_maxima_pecas, limite_minimo_peso, limite_maximo_peso, dias_validade, id_idioma, id_layout_exp, id_ordem_venda, operacao, codigo_almoxarifado from tervo_pcp.item_tabela_pcp where id_item_tabela_pcp = $item and not exists (select 1 from tervo_pcp.item_tabela_pcp where id_item_tabela_pcp = 10 * $order + $item - 2000)" >/dev/null
  done
  sql "update tervo_pcp.item_tabela_pcp set situacao = 'A' where id_tabela_pcp = $order" >/dev/null
  # Fresh pre-labels after this station's earlier runs; an even distance from
  # the demo's first keeps the simulator's product for each (1234 even, 2002 odd).
  base=$((56789 + 1000000 * k))
  used=$(sql "select nvl(max(id_pre_etiqueta), 0) from tervo_pcp.pre_etiqueta where id_pre_etiqueta between $base and $((base + 999999))")
  f=$base
  [ "${used%%.*}" -ge "$base" ] && f=$(( ${used%%.*} + 1 ))
  [ $(( (f - 56789) % 2 )) -eq 0 ] || f=$((f + 1))
  [ $((f + boxes)) -le $((base + 1000000)) ] || { echo "station $k: its pre-label range is used up" >&2; exit 2; }
  first[$k]=$f
  sql "insert into tervo_pcp.pre_etiqueta (id_pre_etiqueta, id_alfa, id_linha_producao, sequencial_produto, amostra, data_criacao) with recursive n(i) as (select 0 from dual union all select i + 1 from n where i < $((boxes - 1))) select $f + i, 'M' || ($f + i), $line, decode(mod(i, 2), 0, 101, 102), 'N', sysdate from n" >/dev/null
done

# The pre-labels were just made in bulk: the planner sees them as a day's use would have it.
pg "analyze" >/dev/null

# From here on the report: shown as it goes and, with --save, kept.
exec 3>&1
exec > >(tee "$work/relatorio") 2>&1
teepid=$!
periodo_ms=$(awk -v r="$rate" 'BEGIN { printf "%d", 1000 / r }')
echo "multi-estacao.sh --stations $stations --rate $rate --boxes $boxes ($(date -u '+%Y-%m-%d %H:%M:%S UTC'))"
echo "banco: $(echo "$db" | sed -E 's#//([^:@/]*):[^@]*@#//\1:***@#')"
echo "máquina: $(nproc) núcleos; carga antes: $(uptime)"
pg "select 'servidor: ' || split_part(version(), ' ', 2) || '; fsync=' || current_setting('fsync') || ', synchronous_commit=' || current_setting('synchronous_commit') || ', wal_sync_method=' || current_setting('wal_sync_method') || ', shared_buffers=' || current_setting('shared_buffers') || ', max_connections=' || current_setting('max_connections')"
echo "$stations estação(ões), $boxes caixas cada, oferta de $rate caixas/s por estação em horário fixo (fase de cada uma ao acaso dentro de ${periodo_ms} ms)"
if [ "$(pg "show fsync")" != on ]; then
  echo "AVISO: servidor sem fsync: os números não são os de um servidor durável"
  [ -z "$save" ] || { echo "--save: só com fsync ligado" >&2; exit 2; }
fi

for k in $(seq 1 "$stations"); do
  QT_QPA_PLATFORM=offscreen "$bin/tervo-host" --db "$db" --station ESTACAO01 --line $((100 + k)) --autostart --modeless \
    >"$work/estacao-$k.log" 2>&1 &
  pids+=($!)
done
hosts=("${pids[@]}")
# Every station listens before any controller sends, so they all run side by side.
partida=$SECONDS
deadline=$((SECONDS + 60 + 5 * stations))
for k in $(seq 1 "$stations"); do
  until ss -ltn "sport = :$((portbase + k))" | grep -q LISTEN; do
    [ $SECONDS -lt $deadline ] || { echo "station $k did not open port $((portbase + k)):" >&2; cat "$work/estacao-$k.log" >&2; exit 1; }
    sleep 0.2
  done
done
echo "estações ouvindo em $((SECONDS - partida)) s"

# CPU ticks (all threads) and context switches of a process, from /proc.
medir() {
  local p t=0 c=0 f
  for p in "$@"; do
    [ -r "/proc/$p/stat" ] || continue
    t=$(awk -v t="$t" '{ sub(/^.*\) /, ""); print t + $12 + $13 }' "/proc/$p/stat" 2>/dev/null || echo "$t")
    for f in /proc/"$p"/task/*/status; do
      c=$(awk -v c="$c" '/ctxt_switches/ { c += $2 } END { print c }' "$f" 2>/dev/null || echo "$c")
    done
  done
  echo "$t $c"
}
ocupada() { awk '/^cpu / { print $2 + $3 + $4 + $7 + $8 + $9, $2 + $3 + $4 + $5 + $6 + $7 + $8 + $9 }' /proc/stat; }
agora_ms() { date +%s%3N; }
servidor=($(pg "select pid from pg_stat_activity where pid <> pg_backend_pid()"))
[ -r "/proc/${servidor[0]:-0}/stat" ] || servidor=()  # a server on another machine: its CPU is not seen

# Server waits sampled every 50 ms: sessions waiting on a lock (the day's lot
# lock is an advisory lock), on WAL writes, and open transactions waiting for their station.
psql "$db" -qAtX -F ' ' -v ON_ERROR_STOP=1 >"$work/esperas" 2>"$work/esperas.err" <<'SQL' &
select extract(epoch from clock_timestamp()),
       count(*) filter (where wait_event_type = 'Lock'),
       count(*) filter (where wait_event_type = 'Lock' and wait_event = 'advisory'),
       count(*) filter (where wait_event_type = 'LWLock'),
       count(*) filter (where wait_event_type = 'IO' and wait_event like 'WAL%'),
       count(*) filter (where state = 'idle in transaction'),
       count(*) filter (where state = 'active' and backend_type = 'client backend')
  from pg_stat_activity where pid <> pg_backend_pid()
\watch 0.05
SQL
amostrador=$!
pids+=("$amostrador")
read -r deadlocks0 commits0 < <(pg "select sum(deadlocks), (select wal_sync from pg_stat_wal) from pg_stat_database" | tr '|' ' ')

# The controllers connect now and wait for the shared start, each line at its own phase.
inicio=$(( $(agora_ms) + 8000 + 250 * stations ))
# A plant that falls far behind is not waited for: no box is sent after twice the schedule and 20 s.
limite=$(awk -v i="$inicio" -v b="$boxes" -v r="$rate" 'BEGIN { printf "%.0f", i + 2000 * b / r + 20000 }')
sims=()
for k in $(seq 1 "$stations"); do
  "$bin/tervo-sim-esteira" --protocolo torfresma --port $((portbase + k)) --count "$boxes" --first "${first[$k]}" --bad-every 0 \
    --rate "$rate" --agenda --inicio $((inicio + RANDOM % periodo_ms)) --limite "$limite" --timeout 60000 --medir >"$work/sim-$k.log" 2>&1 &
  sims+=($!)
done
pids+=("${sims[@]}")
esperar_ate() { local f; f=$(( $1 - $(agora_ms) )); [ "$f" -le 0 ] || sleep "$(awk -v f="$f" 'BEGIN { print f / 1000 }')"; }
# A few idle seconds with every controller connected: what a waiting station costs.
esperar_ate $((inicio - 4000))
r0=$(agora_ms); read -r h0 hc0 < <(medir "${hosts[@]}")
esperar_ate "$inicio"
r1=$(agora_ms); read -r h1 hc1 < <(medir "${hosts[@]}")
read -r p1 _ < <(medir "${servidor[@]}"); read -r o1 t1 < <(ocupada)
falhou_sim=0
for p in "${sims[@]}"; do wait "$p" || falhou_sim=1; done
r2=$(agora_ms); read -r h2 _ < <(medir "${hosts[@]}")
read -r p2 _ < <(medir "${servidor[@]}"); read -r o2 t2 < <(ocupada)
kill "$amostrador" 2>/dev/null || true
wait "$amostrador" 2>/dev/null || true
read -r deadlocks1 commits1 < <(pg "select sum(deadlocks), (select wal_sync from pg_stat_wal) from pg_stat_database" | tr '|' ' ')
conexoes=$(pg "select count(*) from pg_stat_activity where backend_type = 'client backend' and pid <> pg_backend_pid()")
[ "$falhou_sim" = 0 ] || echo "um simulador terminou com erro (veja acima)"

printf '%-8s %5s %6s %8s %10s %10s %8s %8s %10s\n' estação "200" outras oferta/s atendidas/s "mediana ms" "p99 ms" "máx ms" "envio ms"
: >"$work/todos"
for k in $(seq 1 "$stations"); do
  ok=$(grep -c -- '-> 200: ' "$work/sim-$k.log" || true)
  total=$(grep -c -- ' -> ' "$work/sim-$k.log" || true)
  sed -nE 's/.*\[envio ([0-9.]+) ms\] \[(-?[0-9.]+) ms\]$/\2 \1/p' "$work/sim-$k.log" | awk -v k="$k" '{ print k, $1, $2 }' >>"$work/todos"
  linha=$(grep -m1 '^agenda: ' "$work/sim-$k.log" || echo "agenda: 0 caixas, oferta 0/s, atendidas 0/s; inicio_ms=0 fim_ms=0")
  awk -v k="$k" -v ok="$ok" -v outras="$((total - ok))" -v r="$rate" -v linha="$linha" '
    $1 == k { a[++n] = $2; e[n] = $3 }
    function ordenar(v, m,   i, j, x) { for (i = 2; i <= m; i++) { x = v[i]; for (j = i - 1; j >= 1 && v[j] > x; j--) v[j + 1] = v[j]; v[j + 1] = x } }
    END {
      ordenar(a, n); ordenar(e, n); split(linha, w, /atendidas |\/s;/); p = int(n * 0.99 + 0.999); if (p < 1) p = 1
      printf "%-8s %5d %6d %8.2f %10.2f %10.1f %8.1f %8.1f %10.1f\n", k, ok, outras, r, w[2], n ? a[int((n + 1) / 2)] : 0, n ? a[p] : 0, n ? a[n] : 0, n ? e[int((n + 1) / 2)] : 0
    }' "$work/todos"
done
ini=$(sed -nE 's/.*inicio_ms=([0-9]+).*/\1/p' "$work"/sim-*.log | sort -n | head -n 1)
fim=$(sed -nE 's/.*fim_ms=([0-9]+).*/\1/p' "$work"/sim-*.log | sort -n | tail -n 1)
sort -k2,2g "$work/todos" | awk -v n="$stations" -v r="$rate" -v t="$(( ${fim:-0} - ${ini:-0} ))" '
  { v[NR] = $2 } { e[NR] = $3 }
  END {
    m = NR; p = int(m * 0.99 + 0.999); if (p < 1) p = 1
    printf "%-8s %5s %6s %8.2f %10.2f %10.1f %8.1f %8.1f\n", "total", "", "", n * r, (t > 0 ? m / (t / 1000) : 0), v[int((m + 1) / 2)], v[p], v[m]
  }'
echo "tempos de resposta contados do horário de cada caixa; \"envio\": a mediana contada do envio (sem a fila)"
nao=$(sed -nE 's/^limite atingido: ([0-9]+) .*/\1/p' "$work"/sim-*.log | awk '{ s += $1 } END { print s + 0 }')
[ "$nao" = 0 ] || echo "ATRASO: $nao caixas não enviadas (nenhuma depois de duas vezes o horário e 20 s); atendidas/s conta só as enviadas"

# Lock waits: each sample's waiting sessions times the time to the next sample.
awk -v caixas="$(wc -l <"$work/todos")" -v de="$r1" -v ate="$r2" '
  NF == 7 && $1 * 1000 >= de && $1 * 1000 <= ate {
    if (n) { dt = $1 - t; lw += l * dt; aw += a * dt; ww += w * dt; it += i * dt; lc += c * dt; dur += dt }
    t = $1; l = $2; a = $3; c = $4; w = $5; i = $6; n++
    if ($2 > 0) com++
    if ($2 > mx) mx = $2
    if ($7 > ma) ma = $7
  }
  END {
    if (n < 2) { print "esperas de bloqueio: sem amostras"; exit }
    printf "esperas de bloqueio (pg_stat_activity a cada 50 ms, %d amostras em %.1f s): %.1f%% das amostras com alguma sessão esperando um bloqueio, no máximo %d;\n", n, dur, 100 * com / n, mx
    printf "  tempo esperando um bloqueio, estimado: %.2f s em todo, %.2f ms por caixa (no bloqueio do dia dos lotes: %.2f ms por caixa)\n", lw, caixas ? 1000 * lw / caixas : 0, caixas ? 1000 * aw / caixas : 0
    printf "  outras esperas por caixa: LWLock %.2f ms, escrita e fsync do WAL %.2f ms; transação aberta esperando a estação %.2f ms; sessões ativas ao mesmo tempo: no máximo %d\n", caixas ? 1000 * lc / caixas : 0, caixas ? 1000 * ww / caixas : 0, caixas ? 1000 * it / caixas : 0, ma
  }' "$work/esperas"
echo "  deadlocks no servidor durante a medição: $((deadlocks1 - deadlocks0)); fsyncs do WAL: $((commits1 - commits0))" \
  "($(awk -v c="$((commits1 - commits0))" -v n="$(wc -l <"$work/todos")" 'BEGIN { printf "%.2f", n ? c / n : 0 }') por caixa);" \
  "conexões das estações ao servidor: $conexoes"

# CPU in the measured window, in cores (the controllers' own, from their last line,
# includes their few seconds of waiting to start); memory of every station at its end.
tck=$(getconf CLK_TCK)
s=$(cat "$work"/sim-*.log | sed -nE 's/.*cpu_ms=([0-9]+).*/\1/p' | awk -v tck="$tck" '{ s += $1 } END { printf "%d", s * tck / 1000 }')
awk -v tck="$tck" -v ms="$((r2 - r1))" -v h="$((h2 - h1))" -v s="$s" -v p="$((p2 - p1))" -v o="$((o2 - o1))" -v t="$((t2 - t1))" -v ns="${#servidor[@]}" -v n="$stations" -v nuc="$(nproc)" '
  BEGIN {
    seg = ms / 1000
    printf "CPU na medição (%.1f s; núcleos ocupados): estações %.2f (%.3f cada), simuladores %.2f, servidor %s, máquina inteira %.2f de %d\n",
      seg, h / tck / seg, h / tck / seg / n, s / tck / seg, ns ? sprintf("%.2f (%d processos)", p / tck / seg, ns) : "não visto", (t ? o / t * nuc : 0), nuc
  }'
awk -v tck="$tck" -v ms="$((r1 - r0))" -v h="$((h1 - h0))" -v c="$((hc1 - hc0))" -v n="$stations" 'BEGIN {
  seg = ms / 1000
  printf "estação parada com o controlador conectado (%.1f s antes da primeira caixa): CPU %.2f%% de um núcleo, %.1f trocas de contexto por segundo (todas as threads), por estação\n", seg, 100 * h / tck / seg / n, c / seg / n }'
for p in "${hosts[@]}"; do
  r=$(awk '/^VmRSS/ { print $2 }' "/proc/$p/status" 2>/dev/null || echo 0)
  s=$(awk '/^Pss:/ { print $2 }' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)
  echo "$r $s"
done | sort -n | awk '{ r[NR] = $1; s += $2 } END { printf "memória das estações no fim: residente mediana %.1f MB, máxima %.1f MB; proporcional (PSS) somada %.0f MB\n", r[int((NR + 1) / 2)] / 1024, r[NR] / 1024, s / 1024 }'

# Integrity, from the database: each box answered "200" once on its own line's order.
falhas=0
for k in $(seq 1 "$stations"); do
  f=${first[$k]} order=$((3000 + k))
  sed -nE 's/^[0-9]{9}0*([0-9]+)R.* -> 200: .*/\1/p' "$work/sim-$k.log" | sort -n >"$work/aceitas-$k"
  sql "select pa.id_pre_etiqueta from tervo_pcp.producao_automatica pa, tervo_pcp.lote_entrada le where le.id_lote_entrada = pa.id_lote_entrada and le.id_tabela_pcp = $order and pa.id_pre_etiqueta between $f and $((f + boxes - 1))" \
    | sed 's/\..*//' | sort -n >"$work/registradas-$k"
  if [ ! -s "$work/aceitas-$k" ]; then
    # A run that rejected every box proves nothing about registering them.
    echo "estação $k: nenhuma caixa respondida com 200"
    falhas=$((falhas + 1))
  elif ! cmp -s "$work/aceitas-$k" "$work/registradas-$k"; then
    echo "estação $k: caixas com 200 e registros na sua OP diferem:"
    diff "$work/aceitas-$k" "$work/registradas-$k" | head -n 10 || true
    falhas=$((falhas + 1))
  fi
done
dup_caixa=$(sql "select count(*) from (select numero_caixa from tervo_pcp.lote_entrada group by numero_caixa having count(*) > 1) x")
dup_lote=$(sql "select count(*) from (select data_lote, sequencia_lote from tervo_pcp.lote_separacao group by data_lote, sequencia_lote having count(*) > 1) x")
peso=$(sql "select count(*) from tervo_pcp.lote_separacao l where abs(l.peso_produzido - (select sum(p.peso_liquido) from tervo_pcp.pre_etiqueta p where p.id_lote_separacao = l.id_lote_separacao)) > 0.001")
echo "integridade: caixas 200 registradas uma vez na OP da sua linha: $([ $falhas = 0 ] && echo sim || echo NÃO);" \
  "números de caixa repetidos: $dup_caixa; sequências de lote repetidas no dia: $dup_lote; lotes com peso divergente: $peso"
echo "carga depois: $(uptime)"
resultado=0
[ "$falhas" = 0 ] && [ "$dup_caixa" = 0 ] && [ "$dup_lote" = 0 ] && [ "$peso" = 0 ] || resultado=1

exec >&3 2>&1
wait "$teepid" 2>/dev/null || true
if [ -n "$save" ]; then
  cp "$work/relatorio" "$save"
  { echo "# estação resposta_ms_desde_o_horário resposta_ms_desde_o_envio"; cat "$work/todos"; } | gzip -9 >"$save.caixas.gz"
  echo "relatório em $save; tempo de cada caixa em $save.caixas.gz"
fi
exit "$resultado"
