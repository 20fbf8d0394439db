#!/usr/bin/env bash
# The Debian package: what it holds, what its maintainer scripts do in a throwaway root
# (install, upgrade, remove, purge; an upgrade from a version that shipped the simulated driver
# libraries beside the program), and its service unit checked by systemd-analyze.
#
#   PackageTest.sh build BUILD_DIR PACKAGE_DIR   makes the package of the build into PACKAGE_DIR
#   PackageTest.sh contents|lifecycle|settings|transition|unit PACKAGE_DIR
#
# A case that can't run on this machine ends with status 77 (skipped) and says why.
set -euo pipefail

readonly name=varnokmfdoorlock
readonly user=varnokmfdoorlock
readonly dir=/opt/varnokmfdoorlock
readonly unit=lib/systemd/system/$name.service
# The kinds' driver libraries beside the program, and the simulators the package ships.
readonly libraries=(libNewICdll.so libHandTag.so libMemberCard.so libPoliceGuest.so)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
skip() {
  echo "SKIPPED: $*"
  exit 77
}
# Installing into a throwaway root takes root (dpkg --root, chown) and useradd for the service's
# user; without them the case is skipped.
needs_throwaway_root() {
  [ "$(id -u)" -eq 0 ] || skip "installing into a throwaway root needs root (dpkg --root, chown)"
  command -v useradd >/dev/null || skip "useradd is missing"
}
# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
  if [ "$2" != "$3" ]; then fail "$1: expected [$2], got [$3]"; fi
}
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
  fi
  echo "passed"
}

deb_of() {
  local debs=("$1"/"$name"_*.deb)
  [ -f "${debs[0]}" ] || { echo "no package in $1" >&2; exit 1; }
  echo "${debs[0]}"
}

case_build() {
  local build=$1 out=$2
  rm -rf "$out"
  mkdir -p "$out"
  (cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log") || { cat "$out/cpack.log"; exit 1; }
  deb_of "$out"
}

case_contents() {
  local deb
  deb=$(deb_of "$1")

  # Every entry with its mode and owner: the program's files, nothing a run writes (no
  # Option.ini, no Client.db in the folder itself, no log, no simulator state).
  local listing expected
  listing=$(dpkg-deb -c "$deb" | awk '{ $3 = $4 = $5 = ""; print }' | tr -s ' ' | sort)
  expected=$(sort <<EOT
drwxr-xr-x root/root ./lib/
drwxr-xr-x root/root ./lib/systemd/
drwxr-xr-x root/root ./lib/systemd/system/
-rw-r--r-- root/root ./$unit
drwxr-xr-x root/root ./opt/
drwxr-xr-x root/root .$dir/
-rw-r--r-- root/root .$dir/Install.ini
-rwxr-xr-x root/root .$dir/VarnokMFDoorlock
-rwxr-xr-x root/root .$dir/doorlock-client
-rwxr-xr-x root/root .$dir/doorlock_driver_host
drwxr-xr-x root/root .$dir/simulators/
-rw-r--r-- root/root .$dir/simulators/libHandTag.so
-rw-r--r-- root/root .$dir/simulators/libMemberCard.so
-rw-r--r-- root/root .$dir/simulators/libNewICdll.so
-rw-r--r-- root/root .$dir/simulators/libPoliceGuest.so
drwxr-xr-x root/root .$dir/include/
-rw-r--r-- root/root .$dir/include/HandTag.h
-rw-r--r-- root/root .$dir/include/MemberCard.h
-rw-r--r-- root/root .$dir/include/NewICdll.h
-rw-r--r-- root/root .$dir/include/PoliceGuest.h
drwxr-xr-x root/root .$dir/share/
-rw-r--r-- root/root .$dir/share/Client.db
-rw-r--r-- root/root .$dir/share/postgresql.sql
-rw-r--r-- root/root .$dir/share/sqlite.sql
-rw-r--r-- root/root .$dir/share/wine-service.conf
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
lrwxrwxrwx root/root ./usr/bin/doorlock-client -> $dir/doorlock-client
EOT
)
  # The Windows driver hosts, when the build made them (DOORLOCK_PACKAGE_WINDOWS_HOSTS names
  # them), and wine recommended for them.
  local host
  for host in ${DOORLOCK_PACKAGE_WINDOWS_HOSTS:-}; do
    expected+=$'\n'"-rwxr-xr-x root/root .$dir/$host"
  done
  expected=$(tr -s ' ' <<<"$expected" | sort)
  expect_eq "package contents" "$expected" "$listing"
  local recommends
  recommends=$(dpkg-deb -f "$deb" Recommends)
  if [ -n "${DOORLOCK_PACKAGE_WINDOWS_HOSTS:-}" ]; then
    expect_eq "Recommends" "fonts-wqy-microhei, wine, wine64" "$recommends"
  else
    expect_eq "Recommends" "fonts-wqy-microhei" "$recommends"
  fi

  expect_eq "package name" "$name" "$(dpkg-deb -f "$deb" Package)"
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  for needed in passwd libqt6svg6 libsystemd0 libqt6widgets6 libsqlite3-0 libpq5 libsodium23; do
    [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
  done

  local control
  control=$(mktemp -d)
  trap 'rm -rf "$control"' RETURN
  dpkg-deb -e "$deb" "$control/DEBIAN"
  for script in preinst postinst prerm postrm; do
    [ -x "$control/DEBIAN/$script" ] || fail "no executable $script"
    sh -n "$control/DEBIAN/$script" || fail "$script does not parse"
  done
  [ ! -e "$control/DEBIAN/conffiles" ] || fail "no package file is a conffile: $(cat "$control/DEBIAN/conffiles")"

  # The record store copied into place on installation: both tables, no rows.
  dpkg-deb -x "$deb" "$control/root"
  expect_eq "rows of the empty record store" "0|0" \
    "$(sqlite3 "$control/root$dir/share/Client.db" \
      'SELECT (SELECT count(*) FROM T_Room), (SELECT count(*) FROM T_IssueCardRecord)')"

  # Built hardened: the whole relocation table read-only after start (full RELRO: a
  # GNU_RELRO segment and immediate binding).
  if command -v readelf >/dev/null; then
    for program in VarnokMFDoorlock doorlock-client doorlock_driver_host; do
      readelf -lW "$control/root$dir/$program" | grep -q GNU_RELRO ||
        fail "$program has no GNU_RELRO segment"
      readelf -dW "$control/root$dir/$program" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' ||
        fail "$program is not bound at once (no BIND_NOW)"
    done
  else
    fail "readelf is missing (package binutils): the hardening can't be checked"
  fi
  finish
}

# A TCP port on the loopback address where nothing listens at the moment, from the 10,000
# ports below the system's range of ephemeral ports: every other test takes its ports from the
# system (port 0, which hands out ports of that range), and so does every client for its own
# end, so none of them can take this one between the look and the program's bind.
free_port() {
  local port low high
  read -r low high </proc/sys/net/ipv4/ip_local_port_range || low=32768
  low=$((low > 11024 ? low - 10000 : 1024))
  while :; do
    port=$((low + RANDOM % 10000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
  done
  echo "$port"
}

# The system calls of a filter's terms (@group or a call's name), one a line.
syscalls_of() {
  local term
  for term in "$@"; do
    if [[ $term == @* ]]; then
      # shellcheck disable=SC2046  # a group's terms, one a word
      syscalls_of $(systemd-analyze syscall-filter "$term" | sed 1d | grep -v '^ *#' | tr -d ' ')
    else
      echo "$term"
    fi
  done
}

# What an strace trace (TRACE) shows the program doing stays inside what the unit (UNIT)
# allows: the system calls of its SystemCallFilter= lines, the socket families of
# RestrictAddressFamilies=, no memory both writable and executable (MemoryDenyWriteExecute=),
# files written only in its folder (FOLDER, ReadWritePaths=), no /proc file but its own
# (ProcSubset=pid).
expect_confined() {
  local trace=$1 unitfile=$2 folder=$3 allowed=() denied=() line
  while IFS= read -r line; do
    # shellcheck disable=SC2206  # the terms of the line, one a word
    if [[ $line == '~'* ]]; then denied+=(${line#\~}); else allowed+=($line); fi
  done < <(sed -n 's/^SystemCallFilter=//p' "$unitfile")
  local used outside
  used=$(grep -oE '^[0-9]+ +[a-z_0-9]+\(' "$trace" | sed -E 's/^[0-9]+ +//; s/\($//' | sort -u)
  [ "$(wc -l <<<"$used")" -gt 20 ] || fail "hardly any system calls in the trace: $used"
  outside=$(comm -23 <(echo "$used") <(comm -23 <(syscalls_of "${allowed[@]}" | sort -u) \
    <(syscalls_of "${denied[@]}" | sort -u)))
  expect_eq "system calls the unit's filter refuses" "" "$outside"

  local families
  families=" $(sed -n 's/^RestrictAddressFamilies=//p' "$unitfile") "
  while IFS= read -r family; do
    [[ -z $family || $families == *" $family "* ]] || fail "socket family $family refused by the unit"
  done < <(grep -oE 'socket\(AF_[A-Z0-9]+' "$trace" | cut -d'(' -f2 | sort -u)
  expect_eq "writable and executable memory" "" \
    "$(grep -E 'mprotect\(.*PROT_EXEC|mmap\(.*(PROT_WRITE\|PROT_EXEC|PROT_EXEC\|PROT_WRITE)' "$trace")"
  expect_eq "files written outside the folder" "" \
    "$(grep -E 'open(at)?\(.*(O_WRONLY|O_RDWR|O_CREAT)' "$trace" | grep -oE '"[^"]*"' |
      grep -vE "^\"($folder/|/dev/(null|tty|pts/))" || true)"
  expect_eq "files of /proc other than the program's own" "" \
    "$(grep -oE '"/proc/[^"]*"' "$trace" | grep -vE '^"/proc/(self|thread-self)(/|")' || true)"
}

# A root in $1 holding only a dpkg database and the account files; dpkg_root installs into it.
new_root() {
  local root=$1
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log" "$root/etc"
  touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
  echo 'root:x:0:0:root:/root:/bin/bash' >"$root/etc/passwd"
  # Debian's static groups (base-passwd): the serial ports' dialout among them.
  printf 'root:x:0:\ndialout:x:20:\n' >"$root/etc/group"
  echo 'root:*:19000:0:99999:7:::' >"$root/etc/shadow"
  printf 'root:*::\ndialout:*::\n' >"$root/etc/gshadow"
}

# Maintainer scripts run on this machine with DPKG_ROOT set; the Qt and other libraries are
# not in the throwaway root's database. Uses $root and $work of the caller.
dpkg_root() {
  dpkg --root="$root" --force-script-chrootless --force-depends "$@" >>"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log" >&2; fail "dpkg $*"; }
}

# The package of $1 rebuilt as $3 after the version's end is changed by the sed expression $2
# and the tree (in $work/tree) by the command that follows.
repack() {
  local deb=$1 version=$2 out=$3
  shift 3
  rm -rf "$work/tree"
  dpkg-deb -R "$deb" "$work/tree"
  sed -i "s/^Version: .*/$version/" "$work/tree/DEBIAN/control"
  "$@"
  (cd "$work/tree" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' |
    xargs -0 md5sum >DEBIAN/md5sums)
  dpkg-deb -b --root-owner-group "$work/tree" "$out" >/dev/null
}

# Whether each simulated library beside the program is the one the package ships.
expect_simulators() {
  local when=$1 folder=$2
  shift 2
  for lib in "$@"; do
    cmp -s "$folder/simulators/$lib" "$folder/$lib" || fail "$lib is no current simulator $when"
    expect_eq "$lib's mode and owner $when" "644 0:0" "$(stat -c '%a %u:%g' "$folder/$lib")"
  done
}

case_lifecycle() {
  needs_throwaway_root
  local deb work root
  deb=$(deb_of "$1")
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  root=$work/root
  chmod 755 "$work"  # the service's user looks into the root too

  new_root "$root"
  local host_accounts
  host_accounts=$(cat /etc/passwd /etc/group | md5sum)

  # The same package once more with a higher version, for the upgrade.
  repack "$deb" '&.1' "$work/upgrade.deb" true
  local folder=$root$dir

  # Installation: the system user, the folder's owners, the record store made.
  dpkg_root -i "$deb"
  local entry uid gid
  entry=$(grep "^$user:" "$root/etc/passwd" || true)
  IFS=: read -r _ _ uid gid _ home shell <<<"$entry"
  [ -n "$entry" ] || fail "no user $user"
  [ "${uid:-1000}" -lt 1000 ] || fail "$user is no system user: $entry"
  expect_eq "home and shell of $user" "/nonexistent /usr/sbin/nologin" "$home $shell"
  expect_eq "group of $user" "$user" "$(grep ":$gid:" "$root/etc/group" | cut -d: -f1)"
  expect_eq "host accounts untouched" "$host_accounts" "$(cat /etc/passwd /etc/group | md5sum)"
  expect_eq "installation folder" "1775 0:$gid" "$(stat -c '%a %u:%g' "$folder")"
  expect_eq "record store" "640 $uid:$gid" "$(stat -c '%a %u:%g' "$folder/Client.db")"
  # The installation's default password is in use: installing says how to set one.
  grep -qF "VarnokMFDoorlock --set-password" "$work/dpkg.log" ||
    fail "the install message does not say how to set the administrator password"
  expect_eq "members of dialout (the serial ports' group)" "dialout:x:20:$user" \
    "$(grep '^dialout:' "$root/etc/group")"
  # The first installation starts a log file each day.
  expect_eq "settings of a first installation" "640 $uid:$gid" \
    "$(stat -c '%a %u:%g' "$folder/Option.ini")"
  expect_eq "settings of a first installation" $'[SysOption]\r\nNewLogEachDay=1\r' \
    "$(cat "$folder/Option.ini")"
  expect_eq "record store tables" "T_IssueCardRecord T_Room" \
    "$(sqlite3 "$folder/Client.db" "SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name)")"
  expect_simulators "after installation" "$folder" "${libraries[@]}"

  # The program started as the unit starts it: as the service's user with the serial ports'
  # group, the unit's umask, headless, in its folder. It answers a request, and the day's log
  # is its user's and group's alone.
  # Under strace, where there is one: what the program does must pass the unit's confinement.
  local port umask pid answer status tracer=()
  port=$(free_port)
  printf '[SysOption]\r\nNewLogEachDay=1\r\nDoorlockPortNo=%s\r\n' "$port" >"$folder/Option.ini"
  umask=$(sed -n 's/^UMask=//p' "$root/$unit")
  if command -v strace >/dev/null; then
    tracer=(strace -f -qq -o "$work/trace")
    install -o "$uid" -m 600 /dev/null "$work/trace"  # the service's user writes it
  else
    echo "NOTE: strace is missing (package strace): the program's system calls go unchecked"
  fi
  # A program built with AddressSanitizer can't check for leaks under strace (the leak
  # checker needs ptrace itself); an ordinary build ignores the variable.
  (cd "$folder" && umask "$umask" &&
    exec setpriv --reuid="$uid" --regid="$gid" --groups=20 env -i PATH=/usr/bin:/bin \
      ASAN_OPTIONS=detect_leaks=0 "${tracer[@]}" "$folder/VarnokMFDoorlock") \
      >"$work/program.out" 2>&1 &
  pid=$!
  for _ in $(seq 300); do
    status=0
    answer=$("$folder/doorlock-client" read --port="$port" --timeout=5 2>&1) || status=$?
    if [ "$status" -ne 4 ] || ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1  # the next look at the port
  done
  expect_eq "the started program's answer (status $status): $(cat "$work/program.out")" \
    "ResultCode: 200" "$(grep ResultCode <<<"$answer")"
  # A stop signal to strace would only let go of the program: the program's own process id
  # opens the trace.
  if [ -s "$work/trace" ]; then
    kill -TERM "$(head -n 1 "$work/trace" | cut -d' ' -f1)"
  else
    kill -TERM "$pid"
  fi
  status=0
  wait "$pid" || status=$?
  expect_eq "the program's exit status: $(cat "$work/program.out")" 0 "$status"
  local log
  log=$folder/$(date +%Y%m%d).LOG
  expect_eq "mode and owner of the log the program made" "640 $uid:$gid" \
    "$(stat -c '%a %u:%g' "$log" 2>&1)"
  [ ${#tracer[@]} -eq 0 ] || expect_confined "$work/trace" "$root/$unit" "$folder"

  # As the service's user: the program's own files can be written beside it, the package's
  # files can't be replaced or removed.
  as_user() { setpriv --reuid="$uid" --regid="$gid" --clear-groups "$@"; }
  as_user sh -c "umask 022 && echo '[SysOption]' >'$folder/Option.ini' && echo line >'$folder/20261217.LOG'" ||
    fail "$user can't write its files"
  as_user sqlite3 "$folder/Client.db" "INSERT INTO T_Room VALUES ('000101', '2026-12-17 14:00:00')" ||
    fail "$user can't write the record store"
  as_user sh -c "echo x >'$folder/new' && mv -f '$folder/new' '$folder/libNewICdll.so'" 2>/dev/null &&
    fail "$user replaced the encoder library"
  as_user rm -f "$folder/VarnokMFDoorlock" 2>/dev/null && fail "$user removed the program"
  rm -f "$folder/new"
  local settings
  settings=$(md5sum <"$folder/Option.ini")

  # Hotel IT puts the makers' encoder and hand-tag libraries in place; the member-card library
  # is an older simulator (it holds its state file's name).
  printf 'the maker\0s encoder library\n' >"$work/maker-libNewICdll.so"
  printf 'the maker\0s hand-tag library\n' >"$work/maker-libHandTag.so"
  cp "$work/maker-libNewICdll.so" "$folder/libNewICdll.so"
  cp "$work/maker-libHandTag.so" "$folder/libHandTag.so"
  printf 'an older simulator over MemberSim.ini\n' >"$folder/libMemberCard.so"
  expect_makers() {
    for lib in libNewICdll.so libHandTag.so; do
      cmp -s "$work/maker-$lib" "$folder/$lib" || fail "the maker's $lib replaced $1"
    done
  }

  # Upgrade: the settings, the record store and the log stay as they were; the makers'
  # libraries stay byte for byte, the simulators are the new ones.
  dpkg_root -i "$work/upgrade.deb"
  expect_makers "by the upgrade"
  expect_simulators "after upgrade" "$folder" libMemberCard.so libPoliceGuest.so
  expect_eq "settings after upgrade" "$settings" "$(md5sum <"$folder/Option.ini")"
  expect_eq "record store after upgrade" "000101" "$(sqlite3 "$folder/Client.db" 'SELECT RoomNo FROM T_Room')"
  [ -e "$folder/20261217.LOG" ] || fail "log gone after upgrade"
  # A log left readable by everyone (a run by hand) is the group's alone after the upgrade.
  expect_eq "log after upgrade" "640 $uid:$gid" "$(stat -c '%a %u:%g' "$folder/20261217.LOG")"
  expect_eq "one user after upgrade" 1 "$(grep -c "^$user:" "$root/etc/passwd")"
  expect_eq "members of dialout after upgrade" "dialout:x:20:$user" \
    "$(grep '^dialout:' "$root/etc/group")"
  expect_eq "installation folder after upgrade" "1775 0:$gid" "$(stat -c '%a %u:%g' "$folder")"

  # The same version installed once more.
  dpkg_root -i "$work/upgrade.deb"
  expect_makers "by a reinstallation"
  expect_simulators "after reinstallation" "$folder" libMemberCard.so libPoliceGuest.so

  # Removal: the program goes, the settings, the record store and the log stay.
  dpkg_root -r "$name"
  [ ! -e "$folder/VarnokMFDoorlock" ] || fail "program left after removal"
  [ ! -e "$root/$unit" ] || fail "service unit left after removal"
  expect_eq "settings after removal" "$settings" "$(md5sum <"$folder/Option.ini")"
  expect_eq "record store after removal" "000101" "$(sqlite3 "$folder/Client.db" 'SELECT RoomNo FROM T_Room')"
  [ -e "$folder/20261217.LOG" ] || fail "log gone after removal"
  expect_makers "by the removal"
  for lib in libMemberCard.so libPoliceGuest.so; do
    [ ! -e "$folder/$lib" ] || fail "simulator $lib left after removal"
  done

  # Installed again: the record store that is there is used, not replaced; the settings stay
  # as they were (no first installation).
  dpkg_root -i "$work/upgrade.deb"
  expect_eq "record store kept by a new installation" "000101" \
    "$(sqlite3 "$folder/Client.db" 'SELECT RoomNo FROM T_Room')"
  expect_eq "settings after a new installation" "$settings" "$(md5sum <"$folder/Option.ini")"
  expect_makers "by a new installation"
  expect_simulators "after a new installation" "$folder" libMemberCard.so libPoliceGuest.so

  # Purge: everything in the folder goes with it; the user stays.
  dpkg_root -P "$name"
  [ ! -e "$folder" ] || fail "installation folder left after purge: $(ls -A "$folder")"
  grep -q "^$user:" "$root/etc/passwd" || fail "user removed by purge"
  finish
}

# A first installation over settings that hotel IT put in place beforehand: NewLogEachDay=1 goes
# into [SysOption] (letter case aside) unless the key is there; everything else stays.
case_settings() {
  needs_throwaway_root
  local deb work root
  deb=$(deb_of "$1")
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  local given expected
  while IFS='|' read -r given expected; do
    root=$work/root
    rm -rf "$root"
    new_root "$root"
    mkdir -p "$root$dir"
    printf '%b' "$given" >"$root$dir/Option.ini"
    chmod 600 "$root$dir/Option.ini"
    dpkg_root -i "$deb"
    expect_eq "settings from [$given]" "$(printf '%b' "$expected" | od -c)" \
      "$(od -c <"$root$dir/Option.ini")"
    expect_eq "mode of the settings from [$given]" 600 "$(stat -c %a "$root$dir/Option.ini")"
  done <<'EOT'
[sysoption]\r\nDoorlockPortNo=8890\r\n[DoorlockOption]\r\nPortName=COM3\r\n|[sysoption]\r\nNewLogEachDay=1\r\nDoorlockPortNo=8890\r\n[DoorlockOption]\r\nPortName=COM3\r\n
[DoorlockOption]\nPortName=COM3|[DoorlockOption]\nPortName=COM3\n[SysOption]\r\nNewLogEachDay=1\r\n
[ SysOption ]\r\n newlogeachday = 0\r\n|[ SysOption ]\r\n newlogeachday = 0\r\n
[DoorlockOption]\r\nNewLogEachDay=0\r\n[SysOption]\r\n|[DoorlockOption]\r\nNewLogEachDay=0\r\n[SysOption]\r\nNewLogEachDay=1\r\n
EOT
  finish
}

# An upgrade from a version that shipped the simulators as its own files beside the program:
# unpacking removes those files, and a maker's library put in place of one comes back.
case_transition() {
  needs_throwaway_root
  local deb work root
  deb=$(deb_of "$1")
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  root=$work/root
  chmod 755 "$work"
  new_root "$root"
  local folder=$root$dir

  # The earlier version: a lower version number, the simulators its own files beside the
  # program (here as well as in simulators/, which this postinst then finds current).
  # shellcheck disable=SC2317  # called by repack
  earlier_layout() {
    cp "$work/tree$dir"/simulators/*.so "$work/tree$dir/"
    rm "$work/tree/DEBIAN/preinst"
  }
  repack "$deb" '&~earlier' "$work/earlier.deb" earlier_layout
  dpkg_root -i "$work/earlier.deb"
  expect_eq "the earlier version owns libNewICdll.so" "$name: $dir/libNewICdll.so" \
    "$(dpkg-query --admindir="$root/var/lib/dpkg" -S "$dir/libNewICdll.so")"

  printf 'the maker\0s encoder library\n' >"$work/maker.so"
  cp "$work/maker.so" "$folder/libNewICdll.so"
  dpkg_root -i "$deb"
  cmp -s "$work/maker.so" "$folder/libNewICdll.so" || fail "the maker's library lost by the upgrade"
  expect_simulators "after the upgrade" "$folder" libHandTag.so libMemberCard.so libPoliceGuest.so
  expect_eq "files kept aside left over" "" "$(find "$folder" -maxdepth 1 -name '*.dpkg-*')"
  expect_eq "owner of libNewICdll.so" "" \
    "$(dpkg-query --admindir="$root/var/lib/dpkg" -S "$dir/libNewICdll.so" 2>/dev/null || true)"
  finish
}

# systemd-analyze security's report on UNITFILE (with its drop-ins) into `security`; fails
# unless its exposure is 2.0 or less.
confinement() {
  local score
  security=$(systemd-analyze security --offline=true "$1" 2>&1) || fail "security: $security"
  score=$(sed -n 's/.*Overall exposure level for .*: \([0-9][0-9.]*\) .*/\1/p' <<<"$security")
  if [ -z "$score" ]; then
    fail "no exposure level in: $security"
  elif ! awk -v s="$score" 'BEGIN { exit !(s <= 2.0) }'; then
    fail "exposure level $score of $1, more than 2.0: $(grep '✗' <<<"$security")"
  fi
}

case_unit() {
  command -v systemd-analyze >/dev/null || skip "systemd-analyze is missing (package systemd)"
  local deb work
  deb=$(deb_of "$1")
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  dpkg-deb -x "$deb" "$work/root"
  # Verified where the program can be found: the unit's paths point into the unpacked
  # package, everything else stays as shipped.
  mkdir "$work/units"
  sed "s#$dir#$work/root$dir#g" "$work/root/$unit" >"$work/units/$name.service"
  local report
  report=$(systemd-analyze verify "$work/units/$name.service" 2>&1) || fail "verify: $report"
  [ -z "$report" ] || fail "verify reports: $report"

  # Confined: an exposure of 2.0 or less ("→ Overall exposure level for ...: 1.5 OK").
  local security
  confinement "$work/units/$name.service"

  # With the wine drop-in in place, still verified and confined: it loosens what wine needs
  # and keeps the system-call filter, adding only modify_ldt (of @cpu-emulation) to it.
  mkdir "$work/units/$name.service.d"
  cp "$work/root$dir/share/wine-service.conf" "$work/units/$name.service.d/"
  report=$(systemd-analyze verify "$work/units/$name.service" 2>&1) || fail "verify with wine: $report"
  [ -z "$report" ] || fail "verify with wine reports: $report"
  confinement "$work/units/$name.service"
  expect_eq "system-call groups allowed with wine" "SystemCallFilter=~@cpu-emulation" \
    "$(grep -oE '✗ SystemCallFilter=[^ ]*' <<<"$security" | sed 's/^✗ //')"
  rm -r "$work/units/$name.service.d"

  local settings
  # What the service needs through its confinement: the serial ports (their group, the
  # devices), the network and local sockets, its folder writable and not barred from running.
  settings=$(grep -E '^(Type|User|Group|SupplementaryGroups|ExecStart|Restart|UMask|NoNewPrivileges|ProtectSystem|ReadWritePaths|PrivateTmp|ProtectHome|PrivateDevices|DevicePolicy|DeviceAllow|RestrictAddressFamilies|PrivateNetwork|NoExecPaths|WantedBy)=' "$work/root/$unit")
  expect_eq "unit settings" "Type=notify
User=$user
Group=$user
SupplementaryGroups=dialout
ExecStart=$dir/VarnokMFDoorlock
Restart=on-failure
UMask=0027
NoNewPrivileges=yes
ProtectSystem=strict
ReadWritePaths=$dir
PrivateTmp=yes
ProtectHome=yes
PrivateDevices=no
DevicePolicy=closed
DeviceAllow=char-ttyS rw
DeviceAllow=char-ttyUSB rw
DeviceAllow=char-ttyACM rw
RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6
WantedBy=multi-user.target" "$settings"
  # The watchdog, pinged at half its interval while the program serves.
  grep -qx 'WatchdogSec=30s' "$work/root/$unit" || fail "the unit sets no WatchdogSec=30s"
  finish
}

command=$1
shift
"case_$command" "$@"
