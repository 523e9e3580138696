#!/usr/bin/env bash
# Runs logicc's newer-family commands on the shipped block descriptions:
# block files (.pdt, .lnk, .fix) of a parameterized block, of a function
# block and of structured-text blocks from their IL (tank.il uses every
# operand form and calls), the .ext package of an external C block, and
# refused blocks and IL.
# Usage: run.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
logicc="$build/bin/logicc"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "--- vesk-pdt pump.txt"
"$logicc" vesk-pdt -o "$work" "$here/pump.txt"
ls "$work/logic/LDPROG1/Pump"

echo "--- vesk-pdt motor_fb.txt"
"$logicc" vesk-pdt -o "$work" "$here/motor_fb.txt"
od -A d -t x1 "$work/logic/LDPROG1/MotorFB/MotorFB.pdt" | head -3

echo "--- vesk-ext filter.txt filter.bin"
"$logicc" vesk-ext -o "$work" "$here/filter.txt" "$here/filter.bin"
ls "$work/logic/LDPROG1/Filter"

echo "--- a parameter name too long for the block file (refused)"
printf 'name Bad\nparam %s Out 2 16\n' "ThisParameterNameIsFarTooLongForTheBlockFile" > "$work/bad.txt"
if "$logicc" vesk-pdt -o "$work" "$work/bad.txt"; then
  echo "expected a refusal" >&2
  exit 1
fi
test ! -e "$work/logic/LDPROG1/Bad/Bad.pdt"
echo "--- vesk-pdt mixer.txt mixer.il (structured text)"
"$logicc" vesk-pdt -o "$work" "$here/mixer.txt" "$here/mixer.il"
od -A d -t x1 "$work/logic/LDPROG1/Mixer/Mixer.pdt" | tail -6

echo "--- vesk-pdt tank.txt tank.il (operands of every form and calls)"
"$logicc" vesk-pdt -o "$work" "$here/tank.txt" "$here/tank.il"
od -A d -t x1 "$work/logic/LDPROG1/Tank/Tank.pdt" | tail -4

echo "--- IL mistakes: each refused with its number at the IL line, no files"
printf 'name Plain\ntype 9\nvar A INT %%R1 [4]\nvar F REAL %%R9\n' > "$work/plain.txt"
for il in 'op 1 16 B' 'op 1 16 A[F]' 'op 1 16 A[4]' 'call Plain' 'op 1 16 INT#99999'; do
  printf '%s\n' "$il" > "$work/plain.il"
  if "$logicc" vesk-pdt -o "$work" "$work/plain.txt" "$work/plain.il"; then
    echo "expected a refusal of: $il" >&2
    exit 1
  fi
  test ! -e "$work/logic/LDPROG1/Plain/Plain.pdt"
done
echo "--- vesk-pdt conveyor.txt (a ladder block from its matrix)"
"$logicc" vesk-pdt -o "$work" "$here/conveyor.txt"
od -A d -t x1 "$work/logic/LDPROG1/Conveyor/Conveyor.pdt" | tail -4

echo "--- vesk-pdt batch.txt (parallels in series, a bridge, a box chain, a table, a FOR loop)"
"$logicc" vesk-pdt -o "$work" "$here/batch.txt"
od -A d -t x1 "$work/logic/LDPROG1/Batch/Batch.pdt" | tail -3

echo "--- vesk-pdt press.txt (members of a structured parameter, by name)"
"$logicc" vesk-pdt -o "$work" "$here/press.txt"
od -A d -t x1 "$work/logic/LDPROG1/Press/Press.pdt" | tail -5

echo "--- vesk-pdt recipe.txt (generic copy boxes on structure variables)"
"$logicc" vesk-pdt -o "$work" "$here/recipe.txt"
od -A d -t x1 "$work/logic/LDPROG1/Recipe/Recipe.pdt" | tail -3

echo "--- vesk-pdt limits.txt (constants checked by their input's kind)"
"$logicc" vesk-pdt -o "$work" "$here/limits.txt"
od -A d -t x1 "$work/logic/LDPROG1/Limits/Limits.pdt" | tail -3
sed 's/I:#4 S/I:#33 S/' "$here/limits.lad" > "$work/limits.lad"
sed 's/^matrix .*/matrix limits.lad/' "$here/limits.txt" > "$work/limits.txt"
if "$logicc" vesk-pdt -o "$work/refused" "$work/limits.txt"; then
  echo "expected a refusal of a shift by 33" >&2
  exit 1
fi

echo "--- vesk-pdt -v lamps.txt (coils on symbolic array elements in the conflict map)"
"$logicc" vesk-pdt -v -o "$work" "$here/lamps.txt" | grep '^coil'

echo "--- vesk-pdt message.txt (a text table, escapes converted, padded to its length)"
"$logicc" vesk-pdt -o "$work" "$here/message.txt"
od -A d -t x1 "$work/logic/LDPROG1/Message/Message.pdt" | tail -3

echo "--- vesk-pdt empty.txt (a ladder block without matrix: start and end byte)"
"$logicc" vesk-pdt -o "$work" "$here/empty.txt"
od -A d -t x1 "$work/logic/LDPROG1/Empty/Empty.pdt" | tail -2

echo "--- a ladder block with IL text (refused: the wrong road)"
if "$logicc" vesk-pdt -o "$work" "$here/empty.txt" "$here/mixer.il"; then
  echo "expected a refusal" >&2
  exit 1
fi
echo "--- newer-family examples done"
