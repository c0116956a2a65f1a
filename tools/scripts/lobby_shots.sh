#!/bin/sh
# The LAN lobby's pictures at both window sizes: empty, with three rooms (one
# of them started), hosting with four seats (host, a joined player, two
# computer seats) and the direct-connect dialog. Opens rooms, so it runs only
# inside a private network namespace:
#   scripts/netns-run tools/scripts/lobby_shots.sh build/test shots/lobby
set -eu
bin=$1
out=$2
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

for size in 1600x900 1280x720; do
  # Nobody on the network yet; then the dialog, with a typed address.
  cat >"$tmp/empty.txt" <<'SCRIPT'
click left @title_lan
wait 60
shot lobby_empty
click left @lobby_direct
key Backspace
text 2:26000
wait 20
shot lobby_direct_connect
SCRIPT
  "$bin/play_script" "$tmp/empty.txt" "$tmp/empty" --size "$size" --realtime >/dev/null 2>&1
  cp "$tmp/empty/lobby_empty.png" "$out/lobby_empty_$size.png"
  cp "$tmp/empty/lobby_direct_connect.png" "$out/lobby_direct_connect_$size.png"

  # Three rooms: two waiting, one whose match has started.
  "$bin/lan_node" host --room "霓虹裂隙 #7" --name Kestrel --port 26101 --map 0 --seconds 40 >/dev/null &
  a=$!
  "$bin/lan_node" host --room "赛博联阵房间 #2" --name 夜鸦 --port 26102 --seconds 40 >/dev/null &
  b=$!
  "$bin/lan_node" host --room "深网要塞" --name Vex --port 26103 --map 2 --ai-seat 3:1 --start-when-ready \
    --seconds 40 >/dev/null &
  c=$!
  cat >"$tmp/rooms.txt" <<'SCRIPT'
click left @title_lan
wait-lan rooms 3 5
wait 20
move @lobby_room_0_join
wait 10
shot lobby_three_rooms
SCRIPT
  "$bin/play_script" "$tmp/rooms.txt" "$tmp/rooms" --size "$size" --realtime >"$tmp/rooms.log" 2>&1 || { cat "$tmp/rooms.log"; exit 1; }
  cp "$tmp/rooms/lobby_three_rooms.png" "$out/lobby_three_rooms_$size.png"
  kill "$a" "$b" "$c" 2>/dev/null || true
  wait "$a" "$b" "$c" 2>/dev/null || true

  # Hosting: a player joins, readies and says hello; two computer seats.
  (sleep 3; "$bin/lan_node" join --ip 127.0.0.1 --name 节点玩家 --ready --say "收到，随时出发" --seconds 12 \
    >/dev/null) &
  j=$!
  cat >"$tmp/host.txt" <<'SCRIPT'
click left @title_lan
click left @lobby_host
wait-lan humans 2 15
click left @lobby_seat_2_add_ai
click left @lobby_seat_3_add_ai
click left @lobby_seat_3_difficulty
click left @lobby_chat_input
text 你好，节点！准备开战
key Return
wait-lan chat 收到 10
text gl hf
move @lobby_start
wait 20
shot lobby_hosting
SCRIPT
  "$bin/play_script" "$tmp/host.txt" "$tmp/host" --size "$size" --realtime >/dev/null 2>&1
  cp "$tmp/host/lobby_hosting.png" "$out/lobby_hosting_$size.png"
  wait "$j" 2>/dev/null || true
  rm -rf "$tmp/empty" "$tmp/rooms" "$tmp/host"
done
ls "$out"
