# Instructions and simulated mispredicted conditional branches per crop,
# counted by callgrind: deterministic, unlike timings, so they can be
# compared commit by commit on any machine that has valgrind.
#
#   cmake -DVALGRIND=... -DCROPCOST=... -DGENERATE=... -DWORK_DIR=...
#         [-DTEXTBOOK=...] [-DCROPS=100000] [-DSEED=7] -P instructions_per_crop.cmake
#
# The count is that of the batch less that of the same dialogue with no crops,
# so start-up (mostly the dynamic loader) drops out. With TEXTBOOK, the whole
# of a short typed dialogue, start-up included, is counted for both programs.
foreach(required VALGRIND CROPCOST GENERATE WORK_DIR)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "instructions_per_crop.cmake: ${required} is not set")
  endif()
endforeach()
if(NOT DEFINED CROPS)
  set(CROPS 100000)
endif()
if(NOT DEFINED SEED)
  set(SEED 7)
endif()
file(MAKE_DIRECTORY ${WORK_DIR})

# Sets <prefix>_ir and <prefix>_bcm: the run's instructions and mispredicted
# conditional branches.
function(count_run prefix crops)
  set(input ${WORK_DIR}/batch-${crops}.txt)
  execute_process(COMMAND ${GENERATE} ${crops} ${SEED} OUTPUT_FILE ${input} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot generate the batch: ${failed}")
  endif()
  count_program(${prefix} ${CROPCOST} ${input} ${crops})
  set(${prefix}_ir ${${prefix}_ir} PARENT_SCOPE)
  set(${prefix}_bcm ${${prefix}_bcm} PARENT_SCOPE)
endfunction()

# The same for `program` on the dialogue in `input`; `name` tells the files apart.
function(count_program prefix program input name)
  set(profile ${WORK_DIR}/callgrind-${name}.out)
  execute_process(
    COMMAND ${VALGRIND} --tool=callgrind --branch-sim=yes --callgrind-out-file=${profile} ${program}
    INPUT_FILE ${input} OUTPUT_FILE ${WORK_DIR}/output-${name}.txt ERROR_VARIABLE log
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "callgrind failed: ${failed}\n${log}")
  endif()
  # "events: Ir Bc Bcm Bi Bim" and "totals: <the same, summed>"
  file(STRINGS ${profile} events REGEX "^events:")
  file(STRINGS ${profile} totals REGEX "^totals:")
  separate_arguments(events UNIX_COMMAND "${events}")
  separate_arguments(totals UNIX_COMMAND "${totals}")
  list(FIND events Ir ir_at)
  list(FIND events Bcm bcm_at)
  if(ir_at LESS 0 OR bcm_at LESS 0)
    message(FATAL_ERROR "callgrind did not count Ir and Bcm in ${profile}")
  endif()
  list(GET totals ${ir_at} ir)
  list(GET totals ${bcm_at} bcm)
  set(${prefix}_ir ${ir} PARENT_SCOPE)
  set(${prefix}_bcm ${bcm} PARENT_SCOPE)
endfunction()

# A per-crop figure to two decimals from a whole-run difference.
function(per_crop out difference)
  math(EXPR hundredths "(${difference} * 100 + ${CROPS} / 2) / ${CROPS}")
  math(EXPR whole "${hundredths} / 100")
  math(EXPR fraction "${hundredths} % 100")
  if(fraction LESS 10)
    set(fraction 0${fraction})
  endif()
  set(${out} ${whole}.${fraction} PARENT_SCOPE)
endfunction()

count_run(empty 0)
count_run(batch ${CROPS})
math(EXPR ir "${batch_ir} - ${empty_ir}")
math(EXPR bcm "${batch_bcm} - ${empty_bcm}")
per_crop(ir_per_crop ${ir})
per_crop(bcm_per_crop ${bcm})
message("callgrind, ${CROPS} crops (seed ${SEED}) less none: ${ir} instructions, ${bcm} mispredicted branches")
message("  instructions per crop             ${ir_per_crop}   (target: at most 70)")
message("  mispredicted branches per crop    ${bcm_per_crop}   (target: at most 0.1)")

if(DEFINED TEXTBOOK)
  set(short ${WORK_DIR}/short-dialogue.txt)
  file(WRITE ${short} "3 10 20\n3 a\n2 b\n7 c\n")
  count_program(own ${CROPCOST} ${short} short-cropcost)
  count_program(textbook ${TEXTBOOK} ${short} short-textbook)
  math(EXPR permille "(${own_ir} * 1000 + ${textbook_ir} / 2) / ${textbook_ir}")
  math(EXPR whole "${permille} / 1000")
  math(EXPR fraction "${permille} % 1000")
  set(padding "")
  if(fraction LESS 10)
    set(padding 00)
  elseif(fraction LESS 100)
    set(padding 0)
  endif()
  message("short dialogue (3 crops), whole runs with start-up:")
  message("  cropcost                          ${own_ir} instructions")
  message("  textbook stdio version            ${textbook_ir} instructions")
  message("  cropcost / textbook               ${whole}.${padding}${fraction}   (target: at most 1)")
endif()
