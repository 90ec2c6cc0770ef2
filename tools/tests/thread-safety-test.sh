#!/usr/bin/env bash
# Compiles small uses of base/Mutex.h with clang's thread-safety analysis as
# the clang build runs it (-Wthread-safety -Werror=thread-safety): a guarded
# field touched without its lock, or a function that needs the lock called
# without it, must fail with the analysis' message; the locked forms must
# compile. Without clang's analysis the annotations must expand to nothing.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

for c in clang++ g++; do
  command -v "$c" >/dev/null || { echo "thread-safety-test: $c not found" >&2; exit 2; }
done

# program BODY : a class with a guarded field, a guarded pointee, a function
# that needs the lock and one that takes it; BODY is the body of Case().
program() {
  cat <<CPP
#include "base/Mutex.h"
class Account {
public:
    int Case() { $1 }
    void Deposit(int n) EXCLUDES(mutex_) {
        MutexLock lock(mutex_);
        balance_ += n;
    }
    int Helper() REQUIRES(mutex_) { return balance_; }
    Mutex mutex_;
    int balance_ GUARDED_BY(mutex_) = 0;
    int* data_ PT_GUARDED_BY(mutex_) = nullptr;
};
int main() { return Account().Case(); }
CPP
}

# expect COMPILER NAME STATUS PATTERN BODY : compiling BODY exits with STATUS
# (0 or 1) and, when PATTERN is not empty, reports a line matching it.
n=0
expect() {
  local cxx=$1 name=$2 want=$3 pattern=$4 body=$5 file out status
  file=$work/case$((++n)).cpp
  program "$body" >"$file"
  local flags=(-std=c++20 -fsyntax-only -Wall -Werror -I"$here")
  [[ $cxx == clang++ ]] && flags+=(-Wthread-safety -Werror=thread-safety)
  out=$("$cxx" "${flags[@]}" "$file" 2>&1)
  status=$?
  (( status > 1 )) && status=1
  if [[ $status != "$want" ]] || { [[ -n $pattern ]] && ! grep -qF -- "$pattern" <<<"$out"; }; then
    echo "FAIL $cxx: $name: exit $status, want $want${pattern:+ and '$pattern'}" >&2
    sed 's/^/  | /' <<<"$out" >&2
    failed=1
  else
    echo "ok   $cxx: $name"
  fi
}

# Name, exit status, message, body of Case().
cases=(
  "read with the lock held"          0 ""
    'MutexLock lock(mutex_); return balance_;'
  "lock and unlock by hand"          0 ""
    'mutex_.lock(); int b = balance_; mutex_.unlock(); return b;'
  "helper called with the lock held" 0 ""
    'MutexLock lock(mutex_); return Helper();'
  "read without the lock"            1 "reading variable 'balance_' requires holding mutex 'mutex_'"
    'return balance_;'
  "write without the lock"           1 "writing variable 'balance_' requires holding mutex 'mutex_' exclusively"
    'balance_ = 1; return 0;'
  "read after the lock's scope"      1 "reading variable 'balance_' requires holding mutex 'mutex_'"
    '{ MutexLock lock(mutex_); } return balance_;'
  "pointee read without the lock"    1 "reading the value pointed to by 'data_' requires holding mutex 'mutex_'"
    'return *data_;'
  "helper called without the lock"   1 "calling function 'Helper' requires holding mutex 'mutex_' exclusively"
    'return Helper();'
  "locking function called holding it" 1 "cannot call function 'Deposit' while mutex 'mutex_' is held"
    'MutexLock lock(mutex_); Deposit(1); return 0;'
  "lock taken twice"                 1 "acquiring mutex 'mutex_' that is already held"
    'MutexLock a(mutex_); MutexLock b(mutex_); return 0;'
  "lock kept at the end"             1 "mutex 'mutex_' is still held at the end of function"
    'mutex_.lock(); return balance_;'
)
for ((i = 0; i < ${#cases[@]}; i += 4)); do
  expect clang++ "${cases[i]}" "${cases[i + 1]}" "${cases[i + 2]}" "${cases[i + 3]}"
done

# Other compilers see plain code: even an unguarded read compiles.
expect g++ "annotations are empty" 0 "" 'return balance_ + Helper() + (data_ ? *data_ : 0);'

exit $failed
