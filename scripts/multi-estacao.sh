#!/usr/bin/env bash
# Several stations on one PostgreSQL database: each its own headless tervo-host
# process on its own Torfresma line, fed by its own controller simulator. Prints
# boxes per second per station and in all, answer times, and the integrity check
# (every "200" box registered once on its own line's order, no box number and no
# lot sequence of a day twice). Exit code 1 when the check fails.
#
#   multi-estacao.sh --db postgresql://... [--stations N] [--boxes M] [--port-base P]
#
# The database needs the schema and the demo plant (tervo-host init-db --demo-data;
# --init does it). Line 100+k, order 3000+k and fresh pre-labels are made for
# station k on every run; the demo destination gets lots of 100 kg without samples,
# so the stations contend for the day's lot lock.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${TERVO_BUILD_DIR:-$root/build}/bin
db="" stations=2 boxes=100 portbase=5200 init=0
while [ $# -gt 0 ]; do
  case "$1" in
    --db) db=$2; shift 2 ;;
    --stations) stations=$2; shift 2 ;;
    --boxes) boxes=$2; shift 2 ;;
    --port-base) portbase=$2; shift 2 ;;
    --init) init=1; shift ;;
    *) echo "usage: $0 --db postgresql://... [--stations N] [--boxes M] [--port-base P] [--init]" >&2; exit 2 ;;
  esac
done
case "$db" in postgresql://*|postgres://*) ;; *) echo "--db: a postgresql:// URL" >&2; exit 2 ;; esac
for n in "$stations" "$boxes" "$portbase"; do
  [[ "$n" =~ ^[0-9]+$ ]] || { echo "numbers only: $n" >&2; exit 2; }
done
[ "$stations" -ge 1 ] && [ "$stations" -le 50 ] || { echo "--stations: 1 to 50" >&2; exit 2; }
[ "$boxes" -ge 1 ] || { echo "--boxes: at least 1" >&2; exit 2; }

work=$(mktemp -d /tmp/tervo-multi.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

# One statement through the station's own SQL layer; rows without the header.
sql() { "$bin/tervo-host" sql --db "$db" "$1" | tail -n +2; }

if [ "$init" = 1 ]; then
  "$bin/tervo-host" init-db --db "$db" >/dev/null
  [ "$(sql "select count(*) from tervo_pcp.linha_producao where id_linha_producao = 1")" = 1 ] \
    || "$bin/tervo-host" init-db --db "$db" --demo-data --label-folder "$work/etiquetas" >/dev/null
fi
[ "$(sql "select count(*) from tervo_pcp.linha_producao where id_linha_producao = 1")" = 1 ] \
  || { echo "no demo plant in the database (run with --init)" >&2; exit 2; }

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

echo "$stations estação(ões), $boxes caixas cada, em $(echo "$db" | sed -E 's#//([^:@/]*):[^@]*@#//\1:***@#')"
for k in $(seq 1 "$stations"); do
  QT_QPA_PLATFORM=offscreen "$bin/tervo-host" --db "$db" --station ESTACAO01 --line $((100 + k)) --autostart --modeless \
    >"$work/estacao-$k.log" 2>&1 &
  pids+=($!)
done
# Every station listens before any controller sends, so they all run side by side.
deadline=$((SECONDS + 120))
for k in $(seq 1 "$stations"); do
  until ss -ltn "sport = :$((portbase + k))" | grep -q LISTEN; do
    [ $SECONDS -lt $deadline ] || { echo "station $k did not open port $((portbase + k)):" >&2; cat "$work/estacao-$k.log" >&2; exit 1; }
    sleep 0.2
  done
done

sims=()
for k in $(seq 1 "$stations"); do
  (
    start=$(date +%s%N)
    "$bin/tervo-sim-esteira" --protocolo torfresma --port $((portbase + k)) --count "$boxes" --first "${first[$k]}" --bad-every 0 \
      --rate 1000 --timeout 60000 --medir >"$work/sim-$k.log" 2>&1
    echo "$start $(date +%s%N)" >"$work/tempo-$k"
  ) &
  sims+=($!)
done
for p in "${sims[@]}"; do wait "$p"; done

printf '%-9s %6s %6s %10s %10s %10s\n' estação "200" outras caixas/s "mediana ms" "p99 ms"
: >"$work/todos.ms"
t0="" t1=""
for k in $(seq 1 "$stations"); do
  read -r s e <"$work/tempo-$k"
  [ -z "$t0" ] || [ "$s" -lt "$t0" ] && t0=$s
  [ -z "$t1" ] || [ "$e" -gt "$t1" ] && t1=$e
  ok=$(grep -c -- '-> 200: ' "$work/sim-$k.log" || true)
  total=$(grep -c -- ' -> ' "$work/sim-$k.log" || true)
  sed -nE 's/.*\[([0-9.]+) ms\]$/\1/p' "$work/sim-$k.log" | sort -n >"$work/sim-$k.ms"
  cat "$work/sim-$k.ms" >>"$work/todos.ms"
  awk -v ok="$ok" -v outras="$((total - ok))" -v k="$k" -v s="$s" -v e="$e" '
    { v[NR] = $1 }
    END {
      n = NR; med = n ? v[int((n + 1) / 2)] : 0; i = int(n * 0.99 + 0.999); if (i < 1) i = 1;
      printf "%-9s %6d %6d %10.1f %10.1f %10.1f\n", k, ok, outras, (ok + outras) / ((e - s) / 1e9), med, n ? v[i] : 0
    }' "$work/sim-$k.ms"
done
sort -n "$work/todos.ms" | awk -v n="$stations" -v b="$boxes" -v t="$(( (t1 - t0) ))" '
  { v[NR] = $1 }
  END {
    m = NR; i = int(m * 0.99 + 0.999); if (i < 1) i = 1;
    printf "%-9s %6s %6s %10.1f %10.1f %10.1f\n", "total", "", "", m / (t / 1e9), v[int((m + 1) / 2)], v[i]
  }'

# Integrity, from the database: each box answered "200" once on its own line's order.
falhas=0
for k in $(seq 1 "$stations"); do
  f=${first[$k]} order=$((3000 + k))
  sed -nE 's/^[0-9]{9}0*([0-9]+)R.* -> 200: .*/\1/p' "$work/sim-$k.log" | sort -n >"$work/aceitas-$k"
  sql "select pa.id_pre_etiqueta from tervo_pcp.producao_automatica pa, tervo_pcp.lote_entrada le where le.id_lote_entrada = pa.id_lote_entrada and le.id_tabela_pcp = $order and pa.id_pre_etiqueta between $f and $((f + boxes - 1))" \
    | sed 's/\..*//' | sort -n >"$work/registradas-$k"
  if [ ! -s "$work/aceitas-$k" ]; then
    # A run that rejected every box proves nothing about registering them.
    echo "estação $k: nenhuma caixa respondida com 200" >&2
    falhas=$((falhas + 1))
  elif ! cmp -s "$work/aceitas-$k" "$work/registradas-$k"; then
    echo "estação $k: caixas com 200 e registros na sua OP diferem:" >&2
    diff "$work/aceitas-$k" "$work/registradas-$k" | head -n 10 >&2 || true
    falhas=$((falhas + 1))
  fi
done
dup_caixa=$(sql "select count(*) from (select numero_caixa from tervo_pcp.lote_entrada group by numero_caixa having count(*) > 1) x")
dup_lote=$(sql "select count(*) from (select data_lote, sequencia_lote from tervo_pcp.lote_separacao group by data_lote, sequencia_lote having count(*) > 1) x")
peso=$(sql "select count(*) from tervo_pcp.lote_separacao l where abs(l.peso_produzido - (select sum(p.peso_liquido) from tervo_pcp.pre_etiqueta p where p.id_lote_separacao = l.id_lote_separacao)) > 0.001")
echo "integridade: caixas 200 registradas uma vez na OP da sua linha: $([ $falhas = 0 ] && echo sim || echo NÃO);" \
  "números de caixa repetidos: $dup_caixa; sequências de lote repetidas no dia: $dup_lote; lotes com peso divergente: $peso"
[ "$falhas" = 0 ] && [ "$dup_caixa" = 0 ] && [ "$dup_lote" = 0 ] && [ "$peso" = 0 ]
