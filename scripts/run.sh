#!/usr/bin/env bash
# Sets up the machine, builds the app and starts it.
#
#   scripts/run.sh [APP ARGUMENTS]
#       starts the demo operator server on a free loopback port, then the app with a private app
#       home (build-rel/demo/home, emptied at every start) and a managed configuration that points it
#       at that server (second generation); the server stops when the app quits.
#   scripts/run.sh --server URL [--tenant T] [--identity-provider URL --client-id ID [--password-form]]
#                  [--first-generation] [APP ARGUMENTS]
#       starts the app against a real operator server, with the home it used before. A
#       second-generation server signs in at the operator's identity provider: its address (the
#       base of its OpenID Connect endpoints) and the app's client id there; --password-form has
#       the app's own form take the password (the provider's password grant) instead of the browser.
#
# It builds and starts the app users run: optimised, with its debug information (RelWithDebInfo),
# in build-rel. ORVANTA_BUILD_TYPE=Debug builds and starts the developers' Debug build instead, in
# build/ (each type keeps its own folder, so neither rebuilds the other).
#
# ORVANTA_DEMO_USER and ORVANTA_DEMO_PASSWORD set the demo user's name and password;
# ORVANTA_DEMO_DIR moves the demo's folder (build-rel/demo); ORVANTA_BUILD_DIR names another build
# folder; ORVANTA_RUN_NO_BUILD=1 skips set-up and build (the tests run the script on their build).
set -euo pipefail
source "$(dirname "$0")/env.sh"

server_url=""
tenant=""
identity_provider=""
client_id=""
password_form=0
first_generation=0
app_arguments=()
while [[ $# -gt 0 ]]; do
  case "$1" in
    --server) server_url="${2:?--server needs the server address}"; shift 2 ;;
    --server=*) server_url="${1#--server=}"; shift ;;
    --tenant) tenant="${2:?--tenant needs a tenant}"; shift 2 ;;
    --tenant=*) tenant="${1#--tenant=}"; shift ;;
    --identity-provider) identity_provider="${2:?--identity-provider needs the identity provider address}"; shift 2 ;;
    --identity-provider=*) identity_provider="${1#--identity-provider=}"; shift ;;
    --client-id) client_id="${2:?--client-id needs the client id}"; shift 2 ;;
    --client-id=*) client_id="${1#--client-id=}"; shift ;;
    --password-form) password_form=1; shift ;;
    --first-generation) first_generation=1; shift ;;
    *) app_arguments+=("$1"); shift ;;
  esac
done
sign_in_given=0
[[ -n "$identity_provider" || -n "$client_id" || $password_form -eq 1 ]] && sign_in_given=1
if [[ -z "$server_url" && ( -n "$tenant" || $first_generation -eq 1 || $sign_in_given -eq 1 ) ]]; then
  echo "run.sh: --tenant, --identity-provider, --client-id, --password-form and --first-generation go with --server URL" >&2
  exit 2
fi
if [[ $first_generation -eq 1 && $sign_in_given -eq 1 ]]; then
  echo "run.sh: a first-generation server signs in with its own form: --identity-provider, --client-id and --password-form go with the second generation" >&2
  exit 2
fi
if [[ $password_form -eq 1 && ( -z "$identity_provider" || -z "$client_id" ) ]]; then
  echo "run.sh: --password-form needs --identity-provider URL and --client-id ID" >&2
  exit 2
fi

build_type="${ORVANTA_BUILD_TYPE:-RelWithDebInfo}"
default_build="$ROOT/build-rel"
[[ "$build_type" == Debug ]] && default_build="$ROOT/build"
BUILD="$(realpath -m "${ORVANTA_BUILD_DIR:-$default_build}")"
if [[ "${ORVANTA_RUN_NO_BUILD:-0}" != 1 ]]; then
  bash "$ROOT/scripts/setup.sh"
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="$build_type"
  cmake --build "$BUILD" -j "$JOBS" --target orvanta orvanta_demo_server
fi

# A value for an XML property list.
xml_text() {
  local text="$1"
  text="${text//&/&amp;}"
  text="${text//</&lt;}"
  text="${text//>/&gt;}"
  printf '%s' "$text"
}

# Writes a managed configuration of string entries (key value key value ...) to the file $1.
write_configuration() {
  local file="$1"
  shift
  mkdir -p "$(dirname "$file")"
  {
    printf '<?xml version="1.0" encoding="UTF-8"?>\n'
    printf '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
    printf '<plist version="1.0">\n<dict>\n'
    while [[ $# -gt 1 ]]; do
      printf '\t<key>%s</key>\n\t<string>%s</string>\n' "$(xml_text "$1")" "$(xml_text "$2")"
      shift 2
    done
    printf '</dict>\n</plist>\n'
  } > "$file.new"
  mv "$file.new" "$file"
}

if [[ -n "$server_url" ]]; then
  # A real server: the app keeps its own home; only what says where the server is comes from here.
  generation_entries=(UseKeycloak true)
  [[ $first_generation -eq 1 ]] && generation_entries=(UseKeycloak false)
  tenant_entries=()
  [[ -n "$tenant" ]] && tenant_entries=(Tenant "$tenant")
  sign_in_entries=()
  if [[ $first_generation -eq 0 ]]; then
    [[ -n "$identity_provider" ]] && sign_in_entries+=(KeycloakURL "$identity_provider")
    [[ -n "$client_id" ]] && sign_in_entries+=(ClientID "$client_id")
    sign_in_entries+=(DirectKeycloakAuthEnabled "$([[ $password_form -eq 1 ]] && echo true || echo false)")
    if [[ -z "$identity_provider" || -z "$client_id" ]]; then
      echo "run.sh: without --identity-provider URL and --client-id ID a second-generation server cannot be signed in to (Login names the missing setting)" >&2
    fi
  fi
  # Kept with the app's own settings, so it follows the home the app uses.
  configuration="${XDG_CONFIG_HOME:-$HOME/.config}/orvanta/run-managed-configuration.plist"
  # A desktop user signs out with the user area's Logout and changes user with a tap on it.
  write_configuration "$configuration" DefaultServerUrl "$server_url" "${tenant_entries[@]}" "${generation_entries[@]}" \
    "${sign_in_entries[@]}" FTSEnabled true LogoutButtonAtHomeEnabled true CanChangeUser true
  sign_in="own form"
  if [[ $first_generation -eq 0 ]]; then
    sign_in="browser at ${identity_provider:-(no identity provider)}"
    [[ $password_form -eq 1 ]] && sign_in="password form of $identity_provider"
  fi
  echo "Orvanta against $server_url${tenant:+ (tenant $tenant)}, $([[ $first_generation -eq 1 ]] && echo first || echo second) generation, sign-in: $sign_in"
  ORVANTA_MANAGED_CONFIGURATION="$configuration" exec "$BUILD/app/orvanta" "${app_arguments[@]}"
fi

# The demo: its server keeps its files in server/, the app its home in home/.
demo="${ORVANTA_DEMO_DIR:-$BUILD/demo}"
demo_user="${ORVANTA_DEMO_USER:-demo}"
demo_password="${ORVANTA_DEMO_PASSWORD:-orvanta}"
mkdir -p "$demo/server"
rm -f "$demo/server/address"
rm -rf "$demo/home"
mkdir -p "$demo/home/data" "$demo/home/config"

ORVANTA_DEMO_USER="$demo_user" ORVANTA_DEMO_PASSWORD="$demo_password" \
  "$BUILD/tools/orvanta_demo_server" --data "$demo/server" > "$demo/server.log" 2>&1 &
server_pid=$!
stop_server() {
  if kill -0 "$server_pid" 2> /dev/null; then
    kill -TERM "$server_pid" 2> /dev/null || true
    wait "$server_pid" 2> /dev/null || true
  fi
}
trap stop_server EXIT
trap 'exit 130' INT TERM

# The server writes its address once it listens (its content is made first, which takes a moment).
for _ in $(seq 1 600); do
  [[ -s "$demo/server/address" ]] && break
  if ! kill -0 "$server_pid" 2> /dev/null; then
    echo "run.sh: the demo operator server did not start:" >&2
    cat "$demo/server.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [[ ! -s "$demo/server/address" ]]; then
  echo "run.sh: the demo operator server did not start within a minute" >&2
  exit 1
fi
address="$(cat "$demo/server/address")"

cat <<EOF
Demo operator server on $address (second generation, tenant demo)
Sign in on the home screen's synchronise panel with
    user:      $demo_user
    password:  $demo_password
The app's home for this run: $demo/home (emptied at every start)
EOF

status=0
XDG_DATA_HOME="$demo/home/data" XDG_CONFIG_HOME="$demo/home/config" \
  ORVANTA_MANAGED_CONFIGURATION="$demo/server/managed-configuration.plist" \
  "$BUILD/app/orvanta" "${app_arguments[@]}" || status=$?
stop_server
trap - EXIT
echo "Demo operator server stopped"
exit $status
