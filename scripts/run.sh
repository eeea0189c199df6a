#!/usr/bin/env bash
# The main job: set up, build, and run the analysis host on the shipped sample
# application: the preprocessed text of every program, then its parse (messages,
# status, return code) with the tree written to NAME.afterpsr.xml, once its
# names are resolved to NAME.afteridnt.xml and, once typed, to NAME.aftercast.xml;
# then the program regenerated keeping its layout (NAME.gen), keeping its macro
# text (NAME.macro) and as plain PL/I (NAME.plain), each keeping form checked
# to mean what the source means (its plain regeneration equals the source's). At the end the whole application
# is verified into a new workspace repository and its objects and relations are printed,
# the rules runs (dead code, regeneration) are shown on the TARIFF sample's saved model
# with its cross-reference records, the flow database of three samples is written and printed
# (with the execution paths and impact of ROUTES), the DL/I calls of an IMS program are
# analysed with its PSB, a shipped repository query is run,
# dead code is removed over the whole workspace, a WFL job's dynamic titles are resolved,
# and the parse throughput is measured on the application and a generated program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIVO_TESTS=OFF

host="$root/build/release/bin/zvanalyze"
project="$root/build/run-project"
rm -rf "$project"
mkdir -p "$project/include"
cp "$root"/samples/*.pli "$project/"
# Include members: the online sample's (EXEC SQL INCLUDE, ++INCLUDE) in
# "include", the shared ones in the default include directory "VAZ".
cp "$root"/samples/include/*.pli "$project/include/"
cp -r "$root"/samples/VAZ "$project/"
includes=(--set IncludeDirectories=include,VAZ)
"$host" --version
# The sample programs by name: a regeneration with the generation dumps asked for
# (DumpGenerationInfo) leaves its tree dumps ("gen.dump.NAME.pli") beside them.
samples=()
for source in "$root"/samples/*.pli; do samples+=("$(basename "$source")"); done
for name in "${samples[@]}"; do
  "$host" --project "$project" "${includes[@]}" preprocess "$name"
  echo "--- $name.pp"
  cat "$project/$name.pp"; echo
  echo "--- parse $name"
  "$host" --project "$project" "${includes[@]}" parse --dump "$name"
  echo "--- regenerate $name (layout kept)"
  "$host" --project "$project" "${includes[@]}" regenerate "$name" >/dev/null
  cat "$project/$name.gen"; echo
  echo "--- regenerate $name (macro text kept)"
  "$host" --project "$project" "${includes[@]}" --set PreserveLegacyMacro=yes regenerate "$name" "$name.macro" >/dev/null
  cat "$project/$name.macro"; echo
  echo "--- regenerate --plain $name"
  "$host" --project "$project" "${includes[@]}" regenerate --plain "$name" "$name.plain" >/dev/null
  cat "$project/$name.plain"; echo
  # Each regenerated form means what the source means: its own plain
  # regeneration equals the source's.
  for form in gen macro; do
    "$host" --project "$project" "${includes[@]}" regenerate --plain "$name.$form" "$name.$form.plain" >/dev/null
    # (the first two lines are the plain writer's header, naming its file)
    if cmp -s <(tail -n +3 "$project/$name.plain") <(tail -n +3 "$project/$name.$form.plain"); then
      echo "--- $name.$form means what $name means"
    else
      echo "--- $name.$form differs in meaning from $name:"
      diff <(tail -n +3 "$project/$name.plain") <(tail -n +3 "$project/$name.$form.plain") || true
    fi
  done
done

echo "--- verify the application"
workspace="$project/workspace.db"
rm -f "$workspace"
"$host" --project "$project" "${includes[@]}" verify --workspace "$workspace" "${samples[@]}"
echo "--- query the workspace"
"$host" query --workspace "$workspace"

# Business rules on the saved models: the internal procedures of TARIFF that
# no call reaches, then the program regenerated as a new one (out/A_B.pli with
# its component list and a SLICE record in the workspace).
echo "--- rules deadcode TARIFF.pli"
"$host" --project "$project" rules deadcode --workspace "$workspace" TARIFF.pli
# Its cross-reference records: the dead procedures' entities marked Dead.
echo "--- xref TARIFF.pli"
"$host" --project "$project" xref --workspace "$workspace" TARIFF.pli
echo "--- rules generate TARIFF.pli"
"$host" --project "$project" --set PLIRules.OutPath=out/ --set PLIRules.SliceName=A-B \
  rules generate --workspace "$workspace" TARIFF.pli
cat "$project/out/TARIFF_A-B.cmp"; cat "$project/out/A_B.pli"; echo
"$host" query --workspace "$workspace" | grep -A2 '^object SLICE'

# The flow database of three samples: a construct per memory location of
# every declaration (ROUTES' pointer that never gets an address points at a
# made-up external storage area), the data relations with their kinds, the ports.
echo "--- rules gdf ROUTES.pli ORDERS.pli TARIFF.pli"
"$host" --project "$project" rules gdf --workspace "$workspace" ROUTES.pli ORDERS.pli TARIFF.pli
for name in ROUTES.pli ORDERS.pli TARIFF.pli; do
  echo "--- flow $name"
  "$host" --project "$project" flow --workspace "$workspace" "$name"
done

# Execution paths and impact of ROUTES: the arcs of each procedure (table 2),
# the control dependences of its statements (table 4) and the dependencies of
# uses on the definitions that reach them (table 3), with those on conditions.
echo "--- rules paths ROUTES.pli"
"$host" --project "$project" rules paths --workspace "$workspace" ROUTES.pli
echo "--- rules impact ROUTES.pli"
"$host" --project "$project" --set PLIRules.ExportControlDep=yes rules impact --workspace "$workspace" ROUTES.pli
for table in 2 3 4; do
  echo "--- flow ROUTES.pli --table $table"
  "$host" --project "$project" flow --workspace "$workspace" ROUTES.pli --table "$table"
done

# A query of the shipped query set over the whole workspace: the programs the
# sample programs call.
echo "--- query --rxp RepositoryQueries.rxp.xml --name \"Called programs\""
"$host" query --workspace "$workspace" --rxp "$root/data/options/RepositoryQueries.rxp.xml" --name "Called programs"

# Dead code over the whole workspace: ZONE_AUDIT (samples/ZONES.pli) is called
# by no program that a main program reaches; every model that changes is
# written again under dce/ (TARIFF without its dead internal procedures and
# with its call of ZONE_FEE renamed, ZONES without ZONE_AUDIT), listed in the
# container dce/DCE_Container.cmp and recorded as the SLICE "DCE".
echo "--- rules dce"
"$host" --project "$project" --set PLIRules.OutPath=dce/ --set PLIRules.SliceName=DCE \
  rules dce --workspace "$workspace"
for file in "$project"/dce/*; do echo "--- ${file#"$project"/}"; cat "$file"; echo; done
"$host" query --workspace "$workspace" | grep -A3 '^object SLICE#. "DCE"'

# A structure slice of TARIFF (samples/slices/TARIFF.slice.xml names an assignment in
# FAR_RATE): the procedure becomes the program out/TARIFF_S.pli with its global
# SHIPMENT in an INOUT parameter structure, the rest the complement
# out/TARIFF_S_Compl.pli (the call a DO group that copies in and out), both
# named by the container list out/S_Container.cmp and recorded as SLICE entities.
echo "--- rules slice TARIFF.pli"
cp "$root/samples/slices/TARIFF.slice.xml" "$project/"
"$host" --project "$project" --set PLIRules.OutPath=out/ --set PLIRules.SliceName=S \
  rules slice --workspace "$workspace" --description TARIFF.slice.xml TARIFF.pli
for file in out/S_Container.cmp out/TARIFF_S.pli out/TARIFF_S_Compl.pli; do
  echo "--- $file"; cat "$project/$file"; echo
done
"$host" query --workspace "$workspace" | grep -A3 '^object SLICE#. "\(S\|TARIFF_S_Compl\)"'

# TARIFF specialized to zone B (samples/slices/TARIFF.domain.xml gives SHIPMENT.ZONE
# the value 'B' on entry): the program assigns 'A' before its SELECT, and that
# assignment wins, so the SELECT keeps the LOCAL_RATE path it takes; the rate
# routines no call reaches are removed; written as out/TARIFF_Z.pli with a SLICE entity.
echo "--- rules specialize TARIFF.pli"
cp "$root/samples/slices/TARIFF.domain.xml" "$project/"
"$host" --project "$project" --set PLIRules.OutPath=out/ --set PLIRules.SliceName=Z \
  --set PLIRules.RemoveUnusedProcedures=yes --set PLIRules.RemoveUnreachableCode=yes \
  rules specialize --workspace "$workspace" --description TARIFF.domain.xml TARIFF.pli
echo "--- out/TARIFF_Z.pli"; cat "$project/out/TARIFF_Z.pli"; echo

# Decisions resolved by constant propagation (tests/fixtures/host/resolve/DECIDE.pli, in a
# workspace of its own): the call through the entry variable set from PRICE_A resolves to
# it (Completed, ResolvesTo), the trace call behind a flag nobody sets is Dead (19500), the
# write through a file variable after the ON ENDFILE read loop resolves to its file.
echo "--- rules resolve DECIDE.pli"
cp "$root/tests/fixtures/host/resolve/DECIDE.pli" "$project/"
"$host" --project "$project" verify --workspace "$project/decide.db" DECIDE.pli >/dev/null
"$host" --project "$project" rules resolve --workspace "$project/decide.db" DECIDE.pli
"$host" query --workspace "$project/decide.db" | grep -E '^object DECISION|Completed|Dead|ResolvesTo'


# The DL/I calls of an IMS program with its PSB (tests/fixtures/host/ims, in a workspace of
# its own): the argument values of every call (table 6: the GU call's function code as "Data",
# the database PCB as "PCB Ptr") and a port per DL/I call named after its DBD (table 5); the
# insert behind a flag nobody sets never runs (19550).
echo "--- rules ims IMSDEMO.pli"
cp -r "$root/tests/fixtures/host/ims/IMSDEMO.pli" "$root/tests/fixtures/host/ims/PSB" "$project/"
"$host" --project "$project" verify --workspace "$project/ims.db" IMSDEMO.pli >/dev/null
"$host" --project "$project" rules ims --workspace "$project/ims.db" --set PLIRules.PSB=CUSTPSB IMSDEMO.pli
for table in 5 6; do "$host" --project "$project" flow --workspace "$project/ims.db" IMSDEMO.pli --table "$table"; done

# A WFL job whose MODE parameter chooses between two program titles for one RUN: both
# titles (and both input files the day chooses) resolved (samples/wfl/NIGHTLY.wfl).
echo "--- rules wfl NIGHTLY.wfl"
cp "$root/samples/wfl/NIGHTLY.wfl" "$project/" && "$host" --project "$project" rules wfl NIGHTLY.wfl

# Throughput: the whole application parsed in one process, then preprocess +
# parse of a generated 40,000-line batch program (lines per second, peak memory).
echo "--- parse the application in one process"
"$host" --project "$project" "${includes[@]}" parse "${samples[@]}" | grep -E '^(source|status)'
echo "--- parse throughput"
"$root/build/release/bin/zvbench" program 40000
# Verify throughput: 300 renamed copies of a generated 325-line program verified
# into a fresh workspace with one, two and as many workers as there are cores
# (lines per second, the speed-up over one worker, the parent's CPU and peak
# memory, the run's summary line).
echo "--- verify throughput"
jobs=(1 2)
[ "$(nproc)" -gt 2 ] && jobs+=("$(nproc)")
"$root/benchmarks/verify-jobs.sh" "$root/build/release/bin" "$root/build/run-verify" 300 "${jobs[@]}"
