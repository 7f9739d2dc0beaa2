// The checker's table of messages. French entries are Latin-1 bytes, like the programs' own
// texts; Say and Word hand out UTF-8.

#include "messages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace messages {

namespace {

struct Entry {
    const char* id;
    const char* en;
    const char* fr;
};

// Words a sentence is made of, then the sentences: what the lab asks, what the program did,
// where. {what}, {program} and such come from the test; the numbers are the lab's own.
const Entry table[] = {
    // The page and the terminal.
    {"page.title", "Check of the exercises in {folder}", "V\xE9rification des exercices de {folder}"},
    {"page.passed", "passed", "r\xE9ussis"},
    {"page.failed", "failed", "\xE9" "chou\xE9s"},
    {"page.skipped", "skipped", "non lanc\xE9s"},
    // The header's counts of one test.
    {"page.passed.one", "passed", "r\xE9ussi"},
    {"page.failed.one", "failed", "\xE9" "chou\xE9"},
    {"page.skipped.one", "skipped", "non lanc\xE9"},
    {"page.missing", "missing", "manquant"},
    {"page.exercise", "exercise", "exercice"},
    {"page.seen", "What a user sees and does", "Ce que voit et fait l'utilisateur"},
    {"page.drawn", "How it is drawn", "Comment c'est dessin\xE9"},
    {"page.other", "Not classified", "Non class\xE9"},
    {"page.seen.about", "frames, keys, pointer, console, files, errors.",
     "images, touches, souris, console, fichiers, erreurs."},
    {"page.drawn.about", "the exact GL calls, their order, the number types, the display lists.",
     "les appels GL exacts, leur ordre, les types des nombres, les listes d'affichage."},
    {"page.missing.row", "missing: no program {exercise} in the folder",
     "manquant : pas de programme {exercise} dans le dossier"},
    {"page.missing.text", "Missing: the folder holds no program {exercise}, so none of its tests ran.",
     "Manquant : le dossier ne contient pas de programme {exercise}, aucun de ses tests n'a tourn\xE9."},
    {"page.unbuilt", "does not build", "ne compile pas"},
    {"page.unbuilt.row", "does not build: {exercise} was handed in, but its build gave no program",
     "ne compile pas : {exercise} a \xE9t\xE9 rendu, mais sa compilation n'a donn\xE9 aucun programme"},
    {"page.unbuilt.text",
     "Does not build: {exercise} was handed in, but its build gave no program, so none of its tests ran. The "
     "compiler's first errors are on the build page:",
     "Ne compile pas : {exercise} a \xE9t\xE9 rendu, mais sa compilation n'a donn\xE9 aucun programme, aucun de ses "
     "tests n'a tourn\xE9. Les premi\xE8res erreurs du compilateur sont sur la page de compilation :"},
    {"page.developers", "For the suite's developers: GoogleTest's output, sources and expressions",
     "Pour les d\xE9veloppeurs de la suite : sortie de GoogleTest, sources et expressions"},
    {"page.runs", "Program runs ({n})", "Lancements du programme ({n})"},
    {"page.run.head", "program|ended|frames|seconds|standard output|standard error",
     "programme|fin|images|secondes|sortie standard|sortie d'erreur"},
    {"page.points", "Frame {frame}: {failed} of {all} probed points wrong",
     "Image {frame} : {failed} points sur {all} faux"},
    // One failed point of a frame.
    {"page.point", "Frame {frame}: 1 of {all} probed points wrong",
     "Image {frame} : 1 point sur {all} faux"},

    {"page.point.head", "#|point|at|the lab asks|the program shows|tolerance",
     "n\xB0|point|position|le TP demande|le programme montre|tol\xE9rance"},
    {"page.more.rows", "... {n} more", "... {n} de plus"},
    {"page.points.folded", "The probed points of the frames", "Les points sond\xE9s des images"},
    {"page.enlarged", "the probed region, enlarged, contrast raised", "la r\xE9gion sond\xE9" "e, agrandie, contraste renforc\xE9"},
    {"page.calls.head", "#|the lab asks|the program called", "n\xB0|le TP demande|le programme a appel\xE9"},
    {"page.calls.cap", "{what}: first difference at call {first} ({expected} asked, {observed} made)",
     "{what} : premi\xE8re diff\xE9rence \xE0 l'appel {first} ({expected} demand\xE9s, {observed} faits)"},
    {"page.calls.none", "(no more)", "(plus rien)"},
    {"page.calls.not-asked", "(not asked)", "(non demand\xE9)"},
    {"page.calls.not-called", "(not called)", "(non appel\xE9)"},
    {"page.calls.unlogged",
     "Only the calls the check watches are listed: a call of another name (glRotatef, glVertex3d...) the program made does not show here.",
     "Seuls les appels que la v\xE9rification observe sont list\xE9s : un appel d'un autre nom (glRotatef, glVertex3d...) n'appara\xEEt pas ici."},
    {"page.text.above", "The texts differ as shown above.", "Les textes diff\xE8rent comme montr\xE9 plus haut."},
    {"page.help.lab", "the lab's text", "texte du TP"},
    {"page.help.program", "the program's text", "texte du programme"},
    {"page.help.missing", "(no such line)", "(pas de ligne)"},
    {"page.picture.expected", "what the lab asks: {file}", "ce que demande le TP : {file}"},
    {"page.picture.observed", "what the program shows", "ce que montre le programme"},
    {"page.picture.region", "what the faces show: their region of the frame, enlarged, contrast raised",
     "ce que montrent les faces : leur r\xE9gion de l'image, agrandie, contraste renforc\xE9"},
    {"page.same.tests", "The same in {n} more tests.", "De m\xEAme dans {n} autres tests."},
    {"page.same.test", "The same in 1 more test.", "De m\xEAme dans un autre test."},
    {"page.passed.list", "{n} passed", "{n} r\xE9ussis"},
    {"page.passed.list.one", "1 passed", "1 r\xE9ussi"},
    {"page.own.list", "{n} of the project's own tests, which do not apply to a folder of programs",
     "{n} tests propres au projet, qui ne s'appliquent pas \xE0 un dossier de programmes"},
    {"page.own.list.one", "1 of the project's own tests, which does not apply to a folder of programs",
     "1 test propre au projet, qui ne s'applique pas \xE0 un dossier de programmes"},
    {"page.skipped.list", "{n} skipped", "{n} non lanc\xE9s"},
    {"page.passed.list.one", "1 passed", "1 r\xE9ussi"},
    {"page.skipped.list.one", "1 skipped", "1 non lanc\xE9"},
    // The report's title in a class: the student's name, not the folder of their programs.
    {"page.student", "{name}'s submission", "{name}"},
    {"term.progress", "{done} of {all} tests", "{done} tests sur {all}"},
    {"term.progress.failed", "({n} failed)", "({n} \xE9" "chou\xE9s)"},
    {"term.progress.failed.one", "(1 failed)", "(1 \xE9" "chou\xE9)"},
    {"term.failed.one", "1 test failed:", "1 test a \xE9" "chou\xE9 :"},
    {"term.failed.onecause", "{n} tests failed, for one cause:", "{n} tests ont \xE9" "chou\xE9, pour une seule cause :"},
    {"term.failed", "{n} tests failed, for {causes} causes; {shown} of them, the first of each exercise among them:",
     "{n} tests ont \xE9" "chou\xE9, pour {causes} causes ; en voici {shown}, dont la premi\xE8re de chaque exercice :"},
    {"term.failed.all", "{n} tests failed, for {causes} causes:",
     "{n} tests ont \xE9" "chou\xE9, pour {causes} causes :"},
    {"term.report", "Report: {path}", "Rapport : {path}"},
    {"check.checking", "Checking {list} in {folder}", "V\xE9rification de {list} dans {folder}"},
    {"check.own", "Checking {list} of the project's own build", "V\xE9rification de {list} du projet lui-m\xEAme"},
    {"check.missing.list", "Missing: {list}", "Manquants : {list}"},
    {"check.unsandboxed", "Without the sandbox (\"--no-sandbox\"): the programs run as you, with your files within their reach",
     "Sans bac \xE0 sable (\"--no-sandbox\") : les programmes tournent sous votre compte, vos fichiers \xE0 leur port\xE9" "e"},
    {"page.unsandboxed", "These programs ran without the sandbox (\"--no-sandbox\"): nothing kept them from reading or changing the files of the account that checked them, and no limit of theirs was watched.",
     "Ces programmes ont tourn\xE9 sans bac \xE0 sable (\"--no-sandbox\") : rien ne les a emp\xEA" "ch\xE9s de lire ou de modifier les fichiers du compte qui les a v\xE9rifi\xE9s, et aucune de leurs limites n'a \xE9t\xE9 surveill\xE9" "e."},
    {"check.unbuilt", "Does not build: {list}; the compiler's first errors are in ../build.html",
     "Ne compile pas : {list} ; les premi\xE8res erreurs du compilateur sont dans ../build.html"},
    {"check.missing", "Not handed in: {list}; without {option} every exercise counts, so the check fails",
     "Non rendus : {list} ; sans {option} chaque exercice compte, la v\xE9rification \xE9" "choue donc"},

    // The summary of a class (classreport).
    {"class.title", "Class report", "Rapport de la classe"},
    {"class.count", "{n} submissions.", "{n} rendus."},
    {"class.count.one", "1 submission.", "Un rendu."},
    {"class.intro", "Per exercise, two levels: {seen}, what a user sees and does (frames, keys, pointer, console, files, exit status), and {drawn}, how it is drawn (the GL calls). Each cell links to the submission's report, or to its build page when the exercise does not build or is missing. The marks ({marks}) follow the marking scheme; every row is also in {tsv}.",
     "Pour chaque exercice, deux niveaux : {seen}, ce que voit et fait l'utilisateur (images, touches, souris, console, fichiers, statut de sortie), et {drawn}, comment c'est dessin\xE9 (les appels GL). Chaque case m\xE8ne au rapport du rendu, ou \xE0 sa page de compilation quand l'exercice ne compile pas ou manque. Les notes ({marks}) suivent le bar\xE8me ; chaque ligne est aussi dans {tsv}."},
    {"class.submission", "Submission", "Rendu"},
    {"class.mark", "Mark", "Note"},
    {"class.seen", "seen", "vu"},
    {"class.drawn", "drawn", "dessin\xE9"},
    {"class.state.passed", "passed", "r\xE9ussi"},
    {"class.state.failed", "failed", "\xE9" "chou\xE9"},
    {"class.state.does not build", "does not build", "ne compile pas"},
    {"class.state.does not start", "does not start", "ne d\xE9marre pas"},
    {"class.state.missing", "missing", "manquant"},
    {"class.state.not checked", "not checked", "non v\xE9rifi\xE9"},
    {"class.tests", "{passed} of {all} tests passed", "{passed} tests r\xE9ussis sur {all}"},
    {"class.tests.one", "1 of {all} tests passed", "1 test r\xE9ussi sur {all}"},
    {"class.kind.programs", "programs", "programmes"},
    {"class.kind.sources", "sources", "sources"},
    {"class.kind.Makefile", "Makefile", "Makefile"},
    {"class.kind.CMakeLists.txt", "CMakeLists.txt", "CMakeLists.txt"},
    {"class.feedback", "feedback", "retour"},
    {"class.aside.more.one", "and 1 more", "et 1 autre"},
    // The header of marks.csv in a French spreadsheet's form (the parts keep their names).
    {"class.csv.submission", "submission", "rendu"},
    {"class.csv.total", "total", "total"},
    {"class.csv.name", "name", "nom"},
    {"class.csv.id", "id", "id"},
    // The feedback handed back to a student (feedback.html, feedback.txt).
    {"feedback.title", "{name}: the check of the exercises", "{name} : v\xE9rification des exercices"},
    {"feedback.mark", "Mark: {total} out of {max}", "Note : {total} sur {max}"},
    {"feedback.part", "Part", "Partie"},
    {"feedback.result", "Result", "R\xE9sultat"},
    {"feedback.failures", "What does not work as the lab asks:", "Ce qui ne fonctionne pas comme le TP le demande :"},
    {"feedback.all-passed", "Everything checked works as the lab asks.",
     "Tout ce qui a \xE9t\xE9 v\xE9rifi\xE9 fonctionne comme le TP le demande."},
    {"feedback.tests", "{n} tests", "{n} tests"},
    {"feedback.more-pictures", "{n} more pictures are in the full report.",
     "{n} autres images sont dans le rapport complet."},
    {"class.build", "build", "compilation"},
    {"class.line", "{name}: {total} of {max}", "{name} : {total} sur {max}"},
    {"class.line.passed", "; passed", " ; r\xE9ussi"},
    {"class.line.reason", "; {reason}", " ; {reason}"},
    {"class.line.part", "; {what}: {list}", " ; {what} : {list}"},
    {"class.build.title", "Build of {name}", "Compilation de {name}"},
    {"class.build.kind", "Recognised as: {kind}. The whole output: {log}.", "Reconnu comme : {kind}. Toute la sortie : {log}."},
    {"class.build.built", "built from sources", "compil\xE9 depuis ses sources"},
    {"class.build.program", "handed in as a program", "rendu comme programme"},
    {"class.build.removed", "Removed before the build (the programs marked are those this build makes):",
     "Retir\xE9s avant la compilation (les programmes retenus sont ceux qu'elle produit) :"},
    {"class.build.aside", "Not taken (not built):", "Non pris (non compil\xE9s) :"},
    {"class.build.refused", "Left aside, never opened:", "Mis de c\xF4t\xE9, jamais ouverts :"},
    {"class.aside.fifo", "a FIFO", "un tube nomm\xE9 (FIFO)"},
    {"class.aside.socket", "a socket", "une socket"},
    {"class.aside.device", "a device", "un p\xE9riph\xE9rique"},
    {"class.aside.link", "a link out of the submission", "un lien hors du rendu"},
    {"class.aside.build", "a build folder handed in", "un dossier de compilation rendu"},
    {"class.aside.name", "named like a program", "nomm\xE9 comme un programme"},
    {"class.aside.elf", "a program or object file (ELF)", "un programme ou un fichier objet (ELF)"},
    {"class.aside.other", "set aside", "mis de c\xF4t\xE9"},
    {"class.aside.more", "and {n} more", "et {n} autres"},
    {"class.build.stopped", "The build was stopped by the sandbox: it {why}", "La compilation a \xE9t\xE9 arr\xEAt\xE9" "e par le bac \xE0 sable : {why}"},
    {"class.build.signal", "The build was stopped by signal {n} ({name})", "La compilation a \xE9t\xE9 arr\xEAt\xE9" "e par le signal {n} ({name})"},
    {"class.intake.empty", "nothing handed in", "rien de rendu"},
    {"class.intake.file", "not a submission: {file}", "pas un rendu : {file}"},
    {"class.intake.archive", "the archive {file} was refused: {why}", "l'archive {file} a \xE9t\xE9 refus\xE9" "e : {why}"},
    {"class.found.files", "Files found:", "Fichiers trouv\xE9s :"},
    {"class.found.none", "No file found.", "Aucun fichier trouv\xE9."},
    {"class.found.more", "and {n} more", "et {n} autres"},
    {"class.found.archive", "Unpacked from the archive {file}.", "D\xE9" "compress\xE9 de l'archive {file}."},
    {"class.found.descended", "Its files are in its folder {folder}: taken from there.", "Ses fichiers sont dans son dossier {folder} : pris l\xE0."},
    {"class.found.why.makefile", "it holds a Makefile", "il contient un Makefile"},
    {"class.found.why.cmake", "it holds a CMakeLists.txt", "il contient un CMakeLists.txt"},
    {"class.found.why.sources", "it holds the sources of exercises", "il contient les sources d'exercices"},
    {"class.found.why.programs", "it holds no build file and no source of an exercise", "il ne contient ni fichier de compilation ni source d'exercice"},
    {"class.found.why.none", "there is nothing to build", "il n'y a rien \xE0 compiler"},
    {"class.found.kind", "Taken as: {kind}, because {why}.", "Pris comme : {kind}, car {why}."},
    {"class.found.taken", "{exercise}: {file}, {why}", "{exercise} : {file}, {why}"},
    {"class.found.taken.exact", "its exact name", "son nom exact"},
    {"class.found.taken.named", "its name names {exercise} alone", "son nom ne nomme que {exercise}"},
    {"class.found.taken.exact-of-several", "its exact name, of several for {exercise}", "son nom exact, parmi plusieurs pour {exercise}"},
    {"class.found.taken.named-of-several", "the shortest name of several that name {exercise}", "le nom le plus court de plusieurs qui nomment {exercise}"},
    {"class.aside.names", "its name names several exercises, or none of this lab", "son nom nomme plusieurs exercices, ou aucun de ce TP"},
    {"class.aside.candidate", "another file for the same exercise was taken", "un autre fichier du m\xEAme exercice a \xE9t\xE9 pris"},
    {"class.aside.archive-up", "an entry of the archive that leads out of it (..)", "une entr\xE9" "e de l'archive qui en sort (..)"},
    {"class.aside.archive-absolute", "an entry of the archive with an absolute path", "une entr\xE9" "e de l'archive au chemin absolu"},
    {"class.aside.archive-link", "a link in the archive", "un lien dans l'archive"},
    {"class.aside.archive-device", "a device or FIFO in the archive", "un p\xE9riph\xE9rique ou un tube dans l'archive"},
    {"class.build.missing", "missing (not handed in)", "manquant (non rendu)"},
    {"class.build.errors", "The compiler's first errors:", "Les premi\xE8res erreurs du compilateur :"},
    {"class.checking", "Checking {n} submissions of {dir}, {at} at a time ({cores} cores)",
     "V\xE9rification de {n} rendus de {dir}, {at} \xE0 la fois ({cores} processeurs)"},
    {"class.checking.one", "Checking 1 submission of {dir} ({cores} cores)",
     "V\xE9rification d'un rendu de {dir} ({cores} processeurs)"},
    {"class.checked.one", "  {name}: checked ({kind})", "  {name} : v\xE9rifi\xE9 ({kind})"},
    {"class.checked", "Checked in {seconds} s", "V\xE9rifi\xE9s en {seconds} s"},
    {"class.written", "Class report: {path}", "Rapport de la classe : {path}"},
    // What changed since the last run, and the twins (classreport's changes.cpp).
    {"class.line.was", " (was {was})", " (avant {was})"},
    {"class.line.new", " (new)", " (nouveau)"},
    {"class.line.changes", "; changed: {list}", " ; changements : {list}"},
    {"class.changes", "Since the last run", "Depuis la derni\xE8re v\xE9rification"},
    {"class.change.new", "new", "nouveau"},
    {"class.change.same", "unchanged", "inchang\xE9"},
    {"class.change.mark", "mark {now}, was {was}", "note {now}, avant {was}"},
    {"class.change.part", "{part}: {now}, was {was}", "{part} : {now}, avant {was}"},
    {"class.change.first", "first failure: {now}, was {was}", "premier \xE9" "chec : {now}, avant {was}"},
    {"class.change.nofailure", "none", "aucun"},
    {"class.change.gone", "In the last run, no longer in this class: {list}.",
     "V\xE9rifi\xE9s la derni\xE8re fois, absents de cette classe : {list}."},
    {"class.changes.intro", "What changed since the last run is in the column {column} and in {tsv}.",
     "Ce qui a chang\xE9 depuis la derni\xE8re v\xE9rification est dans la colonne {column} et dans {tsv}."},
    {"class.twins", "The same work handed in twice", "Le m\xEAme travail rendu deux fois"},
    {"class.twins.intro", "Pairs of submissions whose sources of an exercise are the same once comments and blanks are left out, whose programs are the same, or whose sources are much alike (sim_c++, the share of one's text found in the other). A hint to look at, never counted in a mark; every pair is also in {tsv}.",
     "Les paires de rendus dont les sources d'un exercice sont les m\xEAmes, commentaires et blancs mis \xE0 part, dont les programmes sont les m\xEAmes, ou dont les sources se ressemblent beaucoup (sim_c++, la part du texte de l'un trouv\xE9" "e dans l'autre). Une indication \xE0 regarder, jamais compt\xE9" "e dans une note ; chaque paire est aussi dans {tsv}."},
    {"class.twins.none", "No two submissions handed in the same work.", "Aucun rendu n'est le m\xEAme travail qu'un autre."},
    {"class.twins.exercise", "Exercise", "Exercice"},
    {"class.twins.twin", "Its twin", "Son double"},
    {"class.twins.how", "How", "Comment"},
    {"class.twins.sources", "the same sources", "les m\xEAmes sources"},
    {"class.twins.program", "the same program", "le m\xEAme programme"},
    {"class.twins.alike", "{share} % alike", "semblables \xE0 {share} %"},

    // The behaviours the tests check, as they name them.
    {"behaviour.JPEG loader", "JPEG loader", "lecture des JPEG"},
    {"behaviour.animation", "animation", "animation"},
    {"behaviour.axes", "axes", "axes"},
    {"behaviour.checker texture", "checker texture", "texture en damier"},
    {"behaviour.coloured cube", "coloured cube", "cube color\xE9"},
    {"behaviour.cube keys", "cube keys", "touches du cube"},
    {"behaviour.depth test", "depth test", "test de profondeur"},
    {"behaviour.display lists", "display lists", "listes d'affichage"},
    {"behaviour.frame, call by call", "frame, call by call", "l'image, appel par appel"},
    {"behaviour.help text", "help text", "texte d'aide"},
    {"behaviour.input in the frame", "input in the frame", "les entr\xE9" "es dans l'image"},
    {"behaviour.input storm", "input storm", "temp\xEAte d'entr\xE9" "es"},
    {"behaviour.light", "light", "lumi\xE8re"},
    {"behaviour.pictures on the faces", "pictures on the faces", "images sur les faces"},
    {"behaviour.pointer", "pointer", "souris"},
    {"behaviour.projection and reshape", "projection and reshape", "projection et redimensionnement"},
    {"behaviour.quad and axes", "quad and axes", "quadrilat\xE8re et axes"},
    {"behaviour.runs and closes", "runs and closes", "marche et fermeture"},
    {"behaviour.start-up", "start-up", "d\xE9marrage"},
    {"behaviour.t key", "t key", "touche t"},
    {"behaviour.textured cube", "textured cube", "cube textur\xE9"},
    {"behaviour.walking eye", "walking eye", "d\xE9placement de l'oeil"},
    {"behaviour.window", "window", "fen\xEAtre"},
    {"behaviour.unwatched run", "unwatched run", "ex\xE9" "cution sans surveillance"},

    // Colours.
    {"colour.one", "({c})", "({c})"},
    {"colour.one-of", "one of {c}", "l'une de {c}"},
    {"colour.none-of", "anything but {c}", "autre chose que {c}"},
    {"colour.or", " or ", " ou "},
    {"colour.outside", "nothing: the point lies outside the frame", "rien : le point est hors de l'image"},

    // What a frame shows.
    {"probe", "{What}: at pixel ({x}, {y}) of frame {frame}, the lab asks for {expected}; the program shows {observed}.",
     "{What} : au pixel ({x}, {y}) de l'image {frame}, le TP demande {expected} ; le programme montre {observed}."},
    {"probe.near", "{What}: around pixel ({x}, {y}) of frame {frame}, the lab asks for {expected}; the closest the program shows is {observed}.",
     "{What} : autour du pixel ({x}, {y}) de l'image {frame}, le TP demande {expected} ; le plus proche que montre le programme est {observed}."},
    {"more", "(And {n} more like it.)", "(Et {n} de plus du m\xEAme genre.)"},
    {"more.points", "(And {n} more points like it.)", "(Et {n} points de plus du m\xEAme genre.)"},
    {"more.point", "(And 1 more point like it.)", "(Et un point de plus du m\xEAme genre.)"},
    {"more.frames", "(And {n} more frames like it.)", "(Et {n} images de plus du m\xEAme genre.)"},
    {"frame.request", "{n} of the session", "{n} de la session"},
    {"frame.blank", "{Program} drew nothing: every pixel of frame {frame} is ({colour}).",
     "{Program} n'a rien dessin\xE9 : tous les pixels de l'image {frame} valent ({colour})."},
    {"frame.dark", "The frame is dark where it was probed: the enlarged region beside it has its contrast raised.",
     "L'image est sombre l\xE0 o\xF9 elle a \xE9t\xE9 sond\xE9" "e : la r\xE9gion agrandie \xE0 c\xF4t\xE9 a son contraste renforc\xE9."},

    // How a program ran.
    {"run.crash", "{program} crashed ({signal}){?before} before its first frame{/}; {printed_said}",
     "{program} a plant\xE9 ({signal}){?before} avant sa premi\xE8re image{/} ; {printed_said}"},
    {"run.hang.nowindow", "{program} hung: it opened no window and drew no frame within {seconds} s, so it was stopped; {printed_said}",
     "{program} est bloqu\xE9 : ni fen\xEAtre ni image en {seconds} s, il a \xE9t\xE9 arr\xEAt\xE9 ; {printed_said}"},
    {"run.hang", "{program} hung: it did not end within {seconds} s, so it was stopped; {printed_said}",
     "{program} est bloqu\xE9 : il n'a pas fini en {seconds} s, il a \xE9t\xE9 arr\xEAt\xE9 ; {printed_said}"},
    {"run.nowindow", "{program} ended with status {code} without opening its window; {printed_said}",
     "{program} s'est termin\xE9 avec le statut {code} sans ouvrir sa fen\xEAtre ; {printed_said}"},
    {"run.never", "{program} never showed its window: {n} tests failed for that reason alone.",
     "{program} n'a jamais montr\xE9 sa fen\xEAtre : {n} tests ont \xE9" "chou\xE9 pour cette seule raison."},
    {"run.variant", "{program} calls {variant} where the lab asks for {expected}: {n} tests say so, and other checks may fail only because the values they read from its frames are then misplaced.",
     "{program} appelle {variant} l\xE0 o\xF9 le TP demande {expected} : {n} tests le disent, et d'autres v\xE9rifications peuvent \xE9" "chouer pour la seule raison que les valeurs lues dans ses images sont alors d\xE9" "cal\xE9" "es."},
    {"run.notstarted", "{program} never showed a frame, so its other {n} tests were not run: what it did instead is below.",
     "{program} n'a jamais montr\xE9 d'image : ses {n} autres tests n'ont donc pas \xE9t\xE9 lanc\xE9s. Ce qu'il a fait \xE0 la place est ci-dessous."},
    {"run.notstarted.here", "{n} not run because the program never showed a frame (said above).",
     "{n} non lanc\xE9s parce que le programme n'a jamais montr\xE9 d'image (voir plus haut)."},
    {"run.notstarted.here.one", "1 not run because the program never showed a frame (said above).",
     "1 non lanc\xE9 parce que le programme n'a jamais montr\xE9 d'image (voir plus haut)."},
    {"run.never.here.one", "1 failed because the program never showed its window (said above).",
     "1 \xE9" "chou\xE9 parce que le programme n'a jamais montr\xE9 sa fen\xEAtre (voir plus haut)."},
    {"run.never.here", "{n} failed because the program never showed its window (said above).",
     "{n} \xE9" "chou\xE9s parce que le programme n'a jamais montr\xE9 sa fen\xEAtre (voir plus haut)."},
    {"printed.nothing", "it printed nothing.", "il n'a rien affich\xE9."},
    {"printed.out", "it printed on standard output ({n} bytes): \"{text_bytes}\"{?err}, and on standard error ({errn} bytes): \"{err_bytes}\"{/}.",
     "il a affich\xE9 sur la sortie standard ({n} octets) : \"{text_bytes}\"{?err}, et sur la sortie d'erreur ({errn} octets) : \"{err_bytes}\"{/}."},
    {"printed.err", "it printed on standard error ({n} bytes): \"{text_bytes}\".",
     "il a affich\xE9 sur la sortie d'erreur ({n} octets) : \"{text_bytes}\"."},
    {"test.timeout", "The test did not finish within {seconds} s and was stopped.",
     "Le test n'a pas fini en {seconds} s et a \xE9t\xE9 arr\xEAt\xE9."},
    {"test.abnormal", "The test process ended abnormally (its output is below, for the suite's developers).",
     "Le processus du test s'est termin\xE9 anormalement (sa sortie est plus bas, pour les d\xE9veloppeurs)."},
    {"test.after", "The test process failed after its checks passed.",
     "Le processus du test a \xE9" "chou\xE9 apr\xE8s la r\xE9ussite de ses v\xE9rifications."},

    // Calls.
    {"calls", "{What}: call {index} should be {expected}; the program called {observed}.",
     "{What} : l'appel {index} doit \xEAtre {expected} ; le programme a appel\xE9 {observed}."},
    {"calls.end", "{What}: call {index} should be {expected}; the program made no more of the calls the check watches.",
     "{What} : l'appel {index} doit \xEAtre {expected} ; le programme n'a plus fait aucun des appels observ\xE9s."},
    {"calls.extra", "{What}: the lab's list ends after {index} calls; the program went on with {observed}.",
     "{What} : la liste du TP s'arr\xEAte apr\xE8s {index} appels ; le programme continue avec {observed}."},
    {"calls.added", "{What}: before call {index} ({expected}), the program makes calls the lab does not ask for: {observed}.",
     "{What} : avant l'appel {index} ({expected}), le programme fait des appels que le TP ne demande pas : {observed}."},
    {"calls.missing", "{What}: the program leaves out call {index} of the lab's list: {expected}.",
     "{What} : le programme omet l'appel {index} de la liste du TP : {expected}."},
    {"calls.variant", "{What}: the program called {observed}, the lab asks for {expected}.",
     "{What} : le programme a appel\xE9 {observed}, le TP demande {expected}."},
    {"frame.noview", "A frame of {program} lacks the glRotated and glTranslated calls that place the eye and the user cube{?variant}: it called {variant}, the lab asks for glRotated and glTranslated{/}.",
     "Dans une image, {program} n'appelle pas glRotated et glTranslated, qui placent l'oeil et le cube{?variant} : il a appel\xE9 {variant}, le TP demande glRotated et glTranslated{/}."},

    // The animation.
    {"rate", "{Cube} turns {lab}\xB0 a frame{?axis} about {axis}{/}; the program turns it {prog}\xB0 a frame: at frame {frame} it has turned {got}\xB0 instead of {want}\xB0.",
     "{Cube} tourne de {lab}\xB0 par image{?axis} autour de {axis}{/} ; le programme le tourne de {prog}\xB0 par image : \xE0 l'image {frame} il a tourn\xE9 de {got}\xB0 au lieu de {want}\xB0."},
    {"rate.phase", "{Cube} turns {lab}\xB0 a frame{?axis} about {axis}{/}, from 0\xB0 at frame 0; the program turns it at that rate, but {by} {dir}: at frame {frame} it has turned {got}\xB0 instead of {want}\xB0.",
     "{Cube} tourne de {lab}\xB0 par image{?axis} autour de {axis}{/}, \xE0 partir de 0\xB0 \xE0 l'image 0 ; le programme le tourne \xE0 cette vitesse, mais avec {by} {dir} : \xE0 l'image {frame} il a tourn\xE9 de {got}\xB0 au lieu de {want}\xB0."},
    {"frames.one", "one frame", "une image"},
    {"frames.n", "{n} frames", "{n} images"},
    {"dir.ahead", "ahead", "d'avance"},
    {"dir.behind", "behind", "de retard"},
    {"program.any", "the program", "le programme"},
    {"cube.a", "cube A", "le cube A"},
    {"name.status", "exit status", "statut de sortie"},
    {"cube.b", "cube B", "le cube B"},
    {"cube.c.orbit", "cube C's orbit", "l'orbite du cube C"},
    {"cube.c", "cube C", "le cube C"},
    {"axis.x", "its own X axis", "son propre axe X"},
    {"axis.y", "its own Y axis", "son propre axe Y"},
    {"axis.z", "its own Z axis", "son propre axe Z"},

    // Keys.
    {"key.eye", "After one press of the {key} key, the eye should be at {lab}; the program put it at {prog}.{?type} {Type}.{/}",
     "Apr\xE8s un appui sur la touche {key}, l'oeil doit \xEAtre en {lab} ; le programme l'a mis en {prog}.{?type} {Type}.{/}"},
    {"key.cube", "After one press of the {key} key, the user cube should be at {lab}, turned {labrot}\xB0; the program put it at {prog}, turned {progrot}\xB0.{?type} {Type}.{/}{?variant} It called {variant}, where the lab asks for glRotated and glTranslated.{/}",
     "Apr\xE8s un appui sur la touche {key}, le cube doit \xEAtre en {lab}, tourn\xE9 de {labrot}\xB0 ; le programme l'a mis en {prog}, tourn\xE9 de {progrot}\xB0.{?type} {Type}.{/}{?variant} Il a appel\xE9 {variant}, l\xE0 o\xF9 le TP demande glRotated et glTranslated.{/}"},
    // The number type, when it is what sets a value apart from the lab's.
    {"type.float", "the program holds it in a float, where the lab asks for a double",
     "le programme le garde dans un float, l\xE0 o\xF9 le TP demande un double"},
    {"type.double", "the program holds it in a double, where the lab asks for a float",
     "le programme le garde dans un double, l\xE0 o\xF9 le TP demande un float"},
    // The same, before what the lab asks there.
    {"type.float.then", "the program holds it in a float, where the lab asks for a double:",
     "le programme le garde dans un float, l\xE0 o\xF9 le TP demande un double :"},
    {"type.double.then", "the program holds it in a double, where the lab asks for a float:",
     "le programme le garde dans un double, l\xE0 o\xF9 le TP demande un float :"},

    // The console.
    {"help", "The help text of {program} differs from the lab's at line {line}: {?lab_bytes}the lab's reads \"{lab_bytes}\"{/}{?nolab}the lab's text has no such line{/}, the program's {?prog_bytes}\"{prog_bytes}\"{/}{?noprog}has none{/}.",
     "Le texte d'aide de {program} diff\xE8re de celui du TP \xE0 la ligne {line} : {?lab_bytes}celui du TP dit \"{lab_bytes}\"{/}{?nolab}celui du TP n'a pas cette ligne{/}, celui du programme {?prog_bytes}\"{prog_bytes}\"{/}{?noprog}n'en a pas{/}."},
    {"help.writes", "{program} should write its help text one line at a time, each line with its newline in one write: {?lab}line {line}, \"{text_bytes}\", is {lab} bytes with its newline{?prog}, the program wrote {prog} bytes at that point{/}{?noprog}, the program wrote nothing more{/}{/}{?nolab}the program went on writing ({prog} bytes) after the text's end{/}.",
     "{program} doit \xE9" "crire son texte d'aide ligne par ligne, chaque ligne avec son retour en une seule \xE9" "criture : {?lab}la ligne {line}, \"{text_bytes}\", fait {lab} octets avec son retour{?prog}, le programme a \xE9" "crit {prog} octets \xE0 cet endroit{/}{?noprog}, le programme n'a plus rien \xE9" "crit{/}{/}{?nolab}le programme a continu\xE9 d'\xE9" "crire ({prog} octets) apr\xE8s la fin du texte{/}."},
    {"exit", "With {case}, {program} should {?message_bytes}print \"{message_bytes}\" and {/}end with status {lab}; it ended with status {prog}{?printed_bytes}, after printing \"{printed_bytes}\"{/}.",
     "Avec {case}, {program} doit {?message_bytes}afficher \"{message_bytes}\" et {/}finir avec le statut {lab} ; il a fini avec le statut {prog}{?printed_bytes}, apr\xE8s avoir affich\xE9 \"{printed_bytes}\"{/}."},

    // Pictures.
    {"picture", "The picture {file}{?face} on face {face}{/} of {program} {diagnosis_said}",
     "L'image {file}{?face} sur la face {face}{/} de {program} {diagnosis_said}"},
    {"picture.upside-down", "is upside down.", "est \xE0 l'envers (retourn\xE9" "e de haut en bas)."},
    {"picture.mirrored", "is mirrored left to right.", "est invers\xE9" "e de gauche \xE0 droite (miroir)."},
    {"picture.half-turn", "is turned half a turn.", "est tourn\xE9" "e d'un demi-tour."},
    {"picture.transposed", "is transposed: its rows are its columns.", "est transpos\xE9" "e : ses lignes sont ses colonnes."},
    {"picture.quarter", "is turned a quarter turn.", "est tourn\xE9" "e d'un quart de tour."},
    {"picture.channels", "has its colour channels swapped (red and blue).", "a ses canaux de couleur \xE9" "chang\xE9s (rouge et bleu)."},
    {"picture.other-face", "shows {other}, another face's picture.", "montre {other}, l'image d'une autre face."},
    {"picture.other-file", "shows another picture than {file}.", "montre une autre image que {file}."},
    {"picture.none", "is missing: no texture was uploaded.", "manque : aucune texture n'a \xE9t\xE9 charg\xE9" "e."},
    {"picture.differs", "differs from what libjpeg decodes in {n} of its 65536 texels.",
     "diff\xE8re de ce que d\xE9" "code libjpeg en {n} de ses 65536 texels."},

    // Why a test did not run; what the sandbox stopped; the keys a user names.
    {"page.own-build", "the project's own build",
     "la compilation du projet"},
    {"skip.missing", "missing program: {program} is not in {folder}",
     "programme manquant : {program} n'est pas dans {folder}"},
    {"skip.own-build", "needs the project's own build: {program} is made from the project's sources",
     "demande la compilation du projet : {program} est fait \xE0 partir des sources du projet"},
    {"skip.own-sources", "needs the project's own sources: it tests their routines directly",
     "demande les sources du projet : il teste directement leurs fonctions"},
    {"skip.not-run", "not run",
     "non lanc\xE9"},
    {"skip.unselected", "not selected: {exercise}",
     "non choisi : {exercise}"},
    {"skip.text", "{text}",
     "{text}"},
    {"how.stopped", "stopped after {seconds} s", "arr\xEAt\xE9 apr\xE8s {seconds} s"},
    {"how.signal", "killed by signal {code} ({signal})", "tu\xE9 par le signal {code} ({signal})"},
    {"how.exit", "exit status {code}", "statut de sortie {code}"},
    {"session.first.ended", "{program} ended before its first frame ({how})",
     "{program} s'est termin\xE9 avant sa premi\xE8re image ({how})"},
    {"session.first.hung", "{program} showed no frame within {seconds} s (it opened no window, or it hung), so it was stopped",
     "{program} n'a montr\xE9 aucune image en {seconds} s (il n'a pas ouvert de fen\xEAtre, ou il est bloqu\xE9), il a \xE9t\xE9 arr\xEAt\xE9"},
    {"session.ended", "{program} ended before the frame of request {k} ({how})",
     "{program} s'est termin\xE9 avant l'image de la demande {k} ({how})"},
    {"session.hung", "{program} showed no frame for request {k} within 60 s (it hung), so it was stopped",
     "{program} n'a montr\xE9 aucune image pour la demande {k} en 60 s (il est bloqu\xE9), il a \xE9t\xE9 arr\xEAt\xE9"},
    {"run.ended", "{program} ended by itself with status {code} while the test was still using it; {printed_said}",
     "{program} s'est termin\xE9 de lui-m\xEAme avec le statut {code} alors que le test s'en servait encore ; {printed_said}"},
    {"start.hung", "{program} showed no frame within {seconds} s (it opened no window, or it hung)",
     "{program} n'a montr\xE9 aucune image en {seconds} s (il n'a pas ouvert de fen\xEAtre, ou il est bloqu\xE9)"},
    {"start.signal", "{program} was killed by signal {code} ({signal}) before its first frame",
     "{program} a \xE9t\xE9 tu\xE9 par le signal {code} ({signal}) avant sa premi\xE8re image"},
    {"start.exit", "{program} ended with exit status {code} before its first frame",
     "{program} s'est termin\xE9 avec le statut {code} avant sa premi\xE8re image"},
    {"start.opened", "{program} ended with status {code} before its first frame{?printed_bytes}, after printing \"{printed_bytes}\"{/}: it tried to open {opened_bytes}, where the lab's pictures are {lab}.",
     "{program} s'est termin\xE9 avec le statut {code} avant sa premi\xE8re image{?printed_bytes}, apr\xE8s avoir affich\xE9 \"{printed_bytes}\"{/} : il a tent\xE9 d'ouvrir {opened_bytes}, l\xE0 o\xF9 les images du TP sont {lab}."},
    {"start.no-pictures", "none: the lab's program opens no picture", "aucune : le programme du TP n'ouvre aucune image"},
    {"start.sandboxed", "{start}; the sandbox stopped it: it {limit}",
     "{start} ; le bac \xE0 sable l'a arr\xEAt\xE9 : il {limit}"},
    {"skip.notstarted", "did not start: {why}", "n'a pas d\xE9marr\xE9 : {why}"},
    {"unwatched.differs", "{program} draws otherwise when its calls are logged: at pixel ({x}, {y}) its window shows {watched} in the frames the checker grabbed, and {unwatched} when nothing is preloaded into it ({n} pixels differ).",
     "{program} dessine autrement quand ses appels sont enregistr\xE9s : au pixel ({x}, {y}), sa fen\xEAtre montre {watched} dans les images que le v\xE9rificateur a saisies, et {unwatched} quand rien ne lui est pr\xE9" "charg\xE9 ({n} pixels diff\xE8rent)."},
    {"unwatched.nowindow", "{program} showed no window within {seconds} s when nothing was preloaded into it (it ended with status {code}), though it does when the checker watches it.",
     "{program} n'a montr\xE9 aucune fen\xEAtre en {seconds} s quand rien ne lui \xE9tait pr\xE9" "charg\xE9 (il a fini avec le statut {code}), alors qu'il en montre une quand le v\xE9rificateur l'observe."},
    {"unwatched.frame", "{program} did not draw frame {frame} while the checker watched it",
     "{program} n'a pas dessin\xE9 l'image {frame} pendant que le v\xE9rificateur l'observait"},
    {"run.sandbox", "{program} was stopped by the sandbox: it {limit}",
     "{program} a \xE9t\xE9 arr\xEAt\xE9 par le bac \xE0 sable : il {limit}"},
    {"limit.cpu", "used more than {n} s of processor time",
     "a utilis\xE9 plus de {n} s de temps processeur"},
    {"limit.memory", "used more than {n} of memory",
     "a utilis\xE9 plus de {n} de m\xE9moire"},
    {"limit.processes", "started more than {n} processes and threads",
     "a lanc\xE9 plus de {n} processus et threads"},
    {"limit.stdout", "wrote more than {n} to standard output",
     "a \xE9" "crit plus de {n} sur la sortie standard"},
    {"limit.stderr", "wrote more than {n} to standard error",
     "a \xE9" "crit plus de {n} sur la sortie d'erreur"},
    {"limit.disk", "wrote more than {n} of files",
     "a \xE9" "crit plus de {n} de fichiers"},
    {"limit.file", "wrote a file larger than {n}",
     "a \xE9" "crit un fichier de plus de {n}"},
    {"limit.time", "ran for more than {n} s",
     "a tourn\xE9 plus de {n} s"},
    {"limit.xserver", "made the X server hold more than {n} of memory",
     "a fait occuper au serveur X plus de {n} de m\xE9moire"},
    {"limit.watch", "stopped the sandbox's watch of its processes",
     "a arr\xEAt\xE9 la surveillance de ses processus par le bac \xE0 sable"},
    {"key.Left", "left arrow",
     "fl\xE8" "che gauche"},
    {"key.Right", "right arrow",
     "fl\xE8" "che droite"},
    {"key.Up", "up arrow",
     "fl\xE8" "che haut"},
    {"key.Down", "down arrow",
     "fl\xE8" "che bas"},
    {"key.Prior", "Page Up",
     "Page pr\xE9" "c."},
    {"key.Next", "Page Down",
     "Page suiv."},
    {"key.Home", "Home",
     "D\xE9" "but"},
    {"key.End", "End",
     "Fin"},

    // The names the tests give what they probe, where they look, and what the lab asks there.
    {"col.red", "red",
     "rouge"},
    {"col.green", "green",
     "vert"},
    {"col.blue", "blue",
     "bleu"},
    {"col.white", "white",
     "blanc"},
    {"corner.upper-right", "upper right",
     "en haut \xE0 droite"},
    {"corner.upper-left", "upper left",
     "en haut \xE0 gauche"},
    {"corner.lower-left", "lower left",
     "en bas \xE0 gauche"},
    {"corner.lower-right", "lower right",
     "en bas \xE0 droite"},
    {"where.frame", "frame {n}",
     "image {n}"},
    {"where.pipe", "standard output into a pipe",
     "sortie standard dans un tube"},
    {"where.file", "standard output into a file",
     "sortie standard dans un fichier"},
    {"where.key", "after the {key} key",
     "apr\xE8s la touche {key}"},
    {"where.pointer", "the pointer at ({x}, {y})",
     "la souris en ({x}, {y})"},
    {"where.face-file", "{file}",
     "{file}"},
    {"point.unwatched", "{program}'s window with nothing preloaded, against the frames grabbed",
     "fen\xEAtre de {program} sans rien de pr\xE9" "charg\xE9, compar\xE9" "e aux images saisies"},
    {"point.quad-corner", "quad's {corner} corner, {colour}",
     "coin {corner} du quadrilat\xE8re, {colour}"},
    {"point.quad-middle", "quad's middle, a blend of its corners",
     "milieu du quadrilat\xE8re, un m\xE9lange de ses coins"},
    {"point.axis-white", "axis at {at}, white",
     "axe en {at}, blanc"},
    {"point.axis-covered", "Z axis in front of the quad, covered by it",
     "axe Z devant le quadrilat\xE8re, cach\xE9 par lui"},
    {"point.axis-to-end", "axis at {at}, white to its end at 10",
     "axe en {at}, blanc jusqu'\xE0 son bout en 10"},
    {"point.axis-beyond", "beyond the axis's end at 10, at {at}",
     "au-del\xE0 du bout de l'axe en 10, en {at}"},
    {"point.cube-face", "cube's {face} face at {at}",
     "face {face} du cube en {at}"},
    {"point.axis-hidden", "axis inside the cube at {at}, hidden by a face",
     "axe dans le cube en {at}, cach\xE9 par une face"},
    {"point.cube-b", "cube B at (2, 0, 0)",
     "cube B en (2, 0, 0)"},
    {"point.cube-c-circle", "cube C's centre on its circle",
     "centre du cube C sur son cercle"},
    {"point.cube-c-start", "cube C's starting place, left behind",
     "place de d\xE9part du cube C, qu'il a quitt\xE9" "e"},
    {"point.cube-a", "cube A at the origin",
     "cube A \xE0 l'origine"},
    {"point.cube-b-unturned", "cube B's -Z face, unturned",
     "face -Z du cube B, pas encore tourn\xE9" "e"},
    {"point.window-corner", "window corner, background",
     "coin de la fen\xEAtre, fond"},
    {"asks.ends-0", "the program should end with status 0 after the frames asked for",
     "le programme doit finir avec le statut 0 apr\xE8s les images demand\xE9" "es"},
    {"asks.exo1-silent", "exo1 prints nothing",
     "exo1 n'affiche rien"},
    {"asks.silent", "{program} prints nothing on standard output",
     "{program} n'affiche rien sur la sortie standard"},
    {"asks.axis-ends", "the half-axis along {along} ends at 10",
     "le demi-axe selon {along} s'arr\xEAte en 10"},
    {"asks.reshapes", "one reshape at start and one per resize, each with its gluPerspective",
     "un redimensionnement au d\xE9part et un par changement de taille, chacun avec son gluPerspective"},
    {"asks.exo1-no-depth", "exo1 never enables the depth test (glEnable GL_DEPTH_TEST)",
     "exo1 n'active jamais le test de profondeur (glEnable GL_DEPTH_TEST)"},
    {"asks.hidden-faces", "from the eye at (2, 2, -5) only the +X, +Y and -Z faces show: no pixel of the {colour} face",
     "depuis l'oeil en (2, 2, -5) seules les faces +X, +Y et -Z se voient : aucun pixel de la face {colour}"},
    {"asks.axes-10", "the axes reach 10: the +Z half-axis shows white up to 10",
     "les axes vont jusqu'\xE0 10 : le demi-axe +Z se voit blanc jusqu'en 10"},
    {"asks.axes-5", "the axes stop at 5, hidden by the cube: no white along the +Z half-axis",
     "les axes s'arr\xEAtent en 5, cach\xE9s par le cube : pas de blanc le long du demi-axe +Z"},
    {"asks.turns-zero", "on frame 0 every cube is unturned: six glRotated of angle 0",
     "\xE0 l'image 0 aucun cube n'est tourn\xE9 : six glRotated d'angle 0"},
    {"asks.six-turns", "each frame turns the cubes with six glRotated: cube A, cube B, cube C's orbit and its three tumbles",
     "chaque image tourne les cubes par six glRotated : cube A, cube B, l'orbite du cube C et ses trois culbutes"},
    {"asks.orbit-axis", "cube C orbits about the axis (-0.5, 0, 0.5)",
     "le cube C tourne autour de l'axe (-0.5, 0, 0.5)"},
    {"asks.stack", "every glPushMatrix of a frame is matched by a glPopMatrix: the matrix stack is as deep at each swap (frame {frame})",
     "chaque glPushMatrix d'une image a son glPopMatrix : la pile des matrices a la m\xEAme profondeur \xE0 chaque \xE9" "change (image {frame})"},
    {"asks.stack-end", "as many glPopMatrix as glPushMatrix",
     "autant de glPopMatrix que de glPushMatrix"},

    // The console and the window.
    {"col.magenta", "magenta",
     "magenta"},
    {"col.cyan", "cyan",
     "cyan"},
    {"col.yellow", "yellow",
     "jaune"},
    {"col.black", "black",
     "noir"},
    {"asks.help-length", "the help text is {n} bytes long",
     "le texte d'aide fait {n} octets"},
    {"asks.no-error", "nothing on standard error",
     "rien sur la sortie d'erreur"},
    {"asks.no-display", "with no display, GLUT fails to open one and the program ends with a status other than 0",
     "sans \xE9" "cran, GLUT ne peut en ouvrir aucun et le programme finit avec un autre statut que 0"},
    {"asks.no-display-said", "with no display, GLUT's message on standard error names the display",
     "sans \xE9" "cran, le message de GLUT sur la sortie d'erreur parle de l'\xE9" "cran (display)"},
    {"asks.help-before-x", "the help text is written before the program connects to the X server",
     "le texte d'aide est \xE9" "crit avant que le programme se connecte au serveur X"},
    {"asks.x-connect", "the program connects to the X server after its help text",
     "le programme se connecte au serveur X apr\xE8s son texte d'aide"},
    {"asks.help-full", "the whole help text, even when no window can open",
     "le texte d'aide en entier, m\xEAme quand aucune fen\xEAtre ne peut s'ouvrir"},
    {"asks.help-while-open", "the whole help text on a pipe while the window is open, each line flushed as it is written: {n} bytes had arrived",
     "le texte d'aide en entier sur un tube pendant que la fen\xEAtre est ouverte, chaque ligne vid\xE9" "e d\xE8s qu'elle est \xE9" "crite : {n} octets \xE9taient arriv\xE9s"},
    {"asks.title-line", "the help text's first line is the window's title",
     "la premi\xE8re ligne du texte d'aide est le titre de la fen\xEAtre"},
    {"asks.title", "the window's name is the title in Latin-1, 0xE0 for the accent",
     "le nom de la fen\xEAtre est le titre en Latin-1, 0xE0 pour l'accent"},
    {"asks.window-place", "the window is 640 \xD7 480 pixels at (200, 200)",
     "la fen\xEAtre fait 640 \xD7 480 pixels en (200, 200)"},
    {"asks.display-mode", "glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE{?depth} | GLUT_DEPTH{/}), once",
     "glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE{?depth} | GLUT_DEPTH{/}), une fois"},
    {"asks.no-depth-buffer", "exo1 has no depth buffer",
     "exo1 n'a pas de tampon de profondeur"},
    {"asks.depth-buffer", "a depth buffer",
     "un tampon de profondeur"},
    {"asks.clear-colour", "the clear colour is black, alpha {alpha}",
     "la couleur d'effacement est noire, alpha {alpha}"},
    {"asks.frame-size", "the frame after the resize is {w} \xD7 {h}",
     "l'image apr\xE8s le redimensionnement fait {w} \xD7 {h}"},
    {"asks.aspect", "gluPerspective's aspect is the window's width over its height as a floating quotient: {w} / {h}",
     "l'aspect de gluPerspective est la largeur de la fen\xEAtre sur sa hauteur, en quotient flottant : {w} / {h}"},
    {"asks.perspective", "gluPerspective(45, aspect, 1, 500)",
     "gluPerspective(45, aspect, 1, 500)"},
    {"asks.reshape-order", "each reshape begins glMatrixMode(GL_MODELVIEW), glLoadIdentity(), glViewport(...)",
     "chaque redimensionnement commence par glMatrixMode(GL_MODELVIEW), glLoadIdentity(), glViewport(...)"},
    {"asks.reshape-no-disable", "the reshape disables nothing (it called glDisable {what})",
     "le redimensionnement ne d\xE9sactive rien (il a appel\xE9 glDisable {what})"},
    {"asks.reshape-projection", "gluPerspective goes to GL_PROJECTION",
     "gluPerspective va dans GL_PROJECTION"},
    {"asks.reshape-depth", "the reshape enables the depth test",
     "le redimensionnement active le test de profondeur"},
    {"asks.reshape-no-depth", "the reshape leaves the depth test alone",
     "le redimensionnement ne touche pas au test de profondeur"},
    {"asks.projection-stays", "GL_PROJECTION stays the current matrix until the next frame clears",
     "GL_PROJECTION reste la matrice courante jusqu'\xE0 l'effacement de l'image suivante"},
    {"asks.two-reshapes", "one reshape at start, one for the resize, and nothing else between frames",
     "un redimensionnement au d\xE9part, un pour le changement de taille, et rien d'autre entre les images"},
    {"asks.depth-enables", "the depth test enabled {n} times in all: at start-up from exo6 on, by each reshape in exo2 to exo5",
     "le test de profondeur activ\xE9 {n} fois en tout : au d\xE9marrage \xE0 partir de exo6, \xE0 chaque redimensionnement de exo2 \xE0 exo5"},
    {"calls.reshape-start", "the reshape at start",
     "le redimensionnement du d\xE9part"},
    {"calls.reshape-resize", "the reshape to 100 \xD7 300",
     "le redimensionnement \xE0 100 \xD7 300"},

    // The viewer: keys, pointer, light.
    {"asks.unwatched-still", "most of the window of {program} stays still over its first thousand frames, so that a picture read from the X server at any of them can be compared",
     "l'essentiel de la fen\xEAtre de {program} reste immobile pendant ses mille premi\xE8res images, pour qu'une image lue sur le serveur X \xE0 n'importe laquelle d'entre elles puisse \xEAtre compar\xE9" "e"},
    {"asks.a-frame", "the program opens its window and draws a frame",
     "le programme ouvre sa fen\xEAtre et dessine une image"},
    {"asks.eye-no-turn", "the movement keys move the eye without turning it: phi and theta stay 0",
     "les touches de d\xE9placement bougent l'oeil sans le tourner : phi et theta restent \xE0 0"},
    {"asks.between-frames", "between two frames the input callbacks only flip or read a capability (glEnable, glDisable, glIsEnabled) and draw nothing: the program called {call} outside Draw, in frame {frame}",
     "entre deux images les fonctions d'entr\xE9" "e ne font que basculer ou lire une capacit\xE9 (glEnable, glDisable, glIsEnabled) et ne dessinent rien : le programme a appel\xE9 {call} hors de Draw, \xE0 l'image {frame}"},
    {"asks.ignored-keys", "capitals, accented letters, other keys and the mouse buttons change nothing: the eye stays at (0, 0, 5), unturned, the user cube at (0, 0, 0)",
     "les majuscules, les lettres accentu\xE9" "es, les autres touches et les boutons de la souris ne changent rien : l'oeil reste en (0, 0, 5), sans tourner, le cube en (0, 0, 0)"},
    {"asks.capital-l", "the capital L does not switch the light",
     "la majuscule L n'allume ni n'\xE9teint la lumi\xE8re"},
    {"asks.keys-silent", "keys print nothing",
     "les touches n'affichent rien"},
    {"skip.picture-moves", "needs a picture that stays in place while the window keeps its size; it moved on its own (see the animation's checks)",
     "demande une image qui reste en place tant que la fen\xEAtre garde sa taille ; elle a boug\xE9 d'elle-m\xEAme (voir les v\xE9rifications de l'animation)"},
    {"skip.front-face-dark", "needs the user cube's front face to show on frame {frame}; it is dark all over (see the checks of the pictures and of the animation)",
     "demande que la face avant du cube se voie \xE0 l'image {frame} ; elle est sombre partout (voir les v\xE9rifications des images sur les faces et de l'animation)"},
    {"skip.needs-heading", "needs the pointer to turn the heading to 90 degrees; it turned it to {theta} (see the pointer's checks)",
     "demande que la souris tourne le cap \xE0 90 degr\xE9s ; elle l'a tourn\xE9 \xE0 {theta} (voir les v\xE9rifications de la souris)"},
    {"asks.forward-90", "with the heading at 90\xB0, the z key moves the eye 0.3 \xD7 sin(90 / 360 \xD7 6.283185) along X",
     "avec le cap \xE0 90\xB0, la touche z d\xE9place l'oeil de 0,3 \xD7 sin(90 / 360 \xD7 6,283185) selon X"},
    {"asks.double-keeps", "exo5 holds the eye in doubles: with the heading at 90\xB0, the z key moves pz by about -2.3e-8, which a double keeps",
     "exo5 garde l'oeil en doubles : avec le cap \xE0 90\xB0, la touche z d\xE9place pz d'environ -2,3e-8, ce qu'un double garde"},
    {"asks.float-drops", "from exo6 on the eye is held in floats: near 5 a float cannot hold the tiny move of the z key at 90\xB0, so pz stays 5",
     "\xE0 partir de exo6 l'oeil est gard\xE9 en floats : pr\xE8s de 5 un float ne peut pas garder le petit d\xE9placement de la touche z \xE0 90\xB0, pz reste donc \xE0 5"},
    {"asks.no-turn-before-motion", "the view does not turn before the pointer first moves",
     "la vue ne tourne pas avant le premier mouvement de la souris"},
    {"asks.pointer-turn", "the pointer turns the view 90\xB0 for 320 pixels from where it last was, the heading wrapped once into [0, 360): phi {phi}\xB0, theta {theta}\xB0",
     "la souris tourne la vue de 90\xB0 pour 320 pixels depuis sa derni\xE8re position, le cap ramen\xE9 une fois dans [0, 360) : phi {phi}\xB0, theta {theta}\xB0"},
    {"asks.drag", "moving the pointer with a button held does not turn the view",
     "bouger la souris avec un bouton enfonc\xE9 ne tourne pas la vue"},
    {"asks.after-drag", "the first motion after a drag brings the whole move since the last motion seen: theta {theta}\xB0",
     "le premier mouvement apr\xE8s un glisser apporte tout le d\xE9placement depuis le dernier mouvement vu : theta {theta}\xB0"},
    {"asks.eighty", "80 pixels to the right turn the heading by 22.5\xB0",
     "80 pixels vers la droite tournent le cap de 22,5\xB0"},
    {"asks.cube-keys-eye", "the cube keys do not move the eye: pz stays 5",
     "les touches du cube ne d\xE9placent pas l'oeil : pz reste \xE0 5"},
    {"asks.other-special", "the function keys, Insert, Shift and Control change nothing: the user cube stays at (0, 0, 0), unturned, the eye at (0, 0, 5)",
     "les touches de fonction, Inser, Maj et Ctrl ne changent rien : le cube reste en (0, 0, 0), sans tourner, l'oeil en (0, 0, 5)"},
    {"asks.ten-double", "exo5 holds the cube in doubles: ten steps of 0.1 to the right end just below 1",
     "exo5 garde le cube en doubles : dix pas de 0,1 vers la droite finissent juste sous 1"},
    {"asks.ten-float", "from exo6 on the cube is held in floats: ten steps of 0.1 to the right end at the float just above 1",
     "\xE0 partir de exo6 le cube est gard\xE9 en floats : dix pas de 0,1 vers la droite finissent au float juste au-dessus de 1"},
    {"asks.72-turns", "72 presses of Home turn the cube 360\xB0, not wrapped to 0",
     "72 appuis sur D\xE9" "but tournent le cube de 360\xB0, sans revenir \xE0 0"},
    {"asks.144-turns", "then 144 presses of End turn it to -360\xB0",
     "puis 144 appuis sur Fin le tournent \xE0 -360\xB0"},
    {"asks.keys-set", "after 5 \xD7 right arrow, 3 \xD7 Page Up, 2 \xD7 q and +, the user cube is at x = 0.5 and the eye at x = -0.6",
     "apr\xE8s 5 \xD7 fl\xE8" "che droite, 3 \xD7 Page pr\xE9" "c., 2 \xD7 q et +, le cube est en x = 0,5 et l'oeil en x = -0,6"},
    {"asks.light-on-start", "light 0 is on at start: one glLightfv(GL_LIGHT0, GL_POSITION, ...) a frame",
     "la lumi\xE8re 0 est allum\xE9" "e au d\xE9part : un glLightfv(GL_LIGHT0, GL_POSITION, ...) par image"},
    {"asks.light-position", "the light's position is (0, 0, 0, 1) in its own frame",
     "la position de la lumi\xE8re est (0, 0, 0, 1) dans son propre rep\xE8re"},
    {"asks.light-orbit", "the light goes round cube C's path: glRotated(n \xD7 0.02, -0.5, 0, 0.5), then glTranslated(0, 1.5, 0)",
     "la lumi\xE8re suit le chemin du cube C : glRotated(n \xD7 0.02, -0.5, 0, 0.5), puis glTranslated(0, 1.5, 0)"},
    {"asks.light-off", "after the l key the light is off: no glLightfv in the frame",
     "apr\xE8s la touche l la lumi\xE8re est \xE9teinte : pas de glLightfv dans l'image"},
    {"asks.lit", "a lit scene shows more than the ambient colour",
     "une sc\xE8ne \xE9" "clair\xE9" "e montre plus que la couleur ambiante"},
    {"asks.unlit-drawn", "with the light off, the scene is still drawn",
     "la lumi\xE8re \xE9teinte, la sc\xE8ne est toujours dessin\xE9" "e"},
    {"asks.unlit-ambient", "with the light off every surface shows the ambient light alone, 0.2 \xD7 the material",
     "la lumi\xE8re \xE9teinte, chaque surface ne montre que la lumi\xE8re ambiante, 0,2 \xD7 le mat\xE9riau"},
    {"asks.lit-again", "after a second press of l the scene is lit again",
     "apr\xE8s un second appui sur l la sc\xE8ne est de nouveau \xE9" "clair\xE9" "e"},
    {"asks.two-presses-on", "two presses of l between two frames leave the light on",
     "deux appuis sur l entre deux images laissent la lumi\xE8re allum\xE9" "e"},
    {"asks.one-disable", "the first press of l disables GL_LIGHT0 once",
     "le premier appui sur l d\xE9sactive GL_LIGHT0 une fois"},
    {"asks.two-enables", "GL_LIGHT0 enabled twice: once at start-up, once for the second press",
     "GL_LIGHT0 activ\xE9" "e deux fois : une au d\xE9marrage, une pour le second appui"},
    {"asks.two-presses-lit", "after two presses of l (and L, which does nothing) the scene is lit",
     "apr\xE8s deux appuis sur l (et L, qui ne fait rien) la sc\xE8ne est \xE9" "clair\xE9" "e"},
    {"asks.exo5-no-light", "exo5 has no light: no glLightfv, no glIsEnabled, no GL_LIGHTING",
     "exo5 n'a pas de lumi\xE8re : ni glLightfv, ni glIsEnabled, ni GL_LIGHTING"},
    {"asks.resize-keeps", "a resize neither enables nor disables anything from exo6 on: the program called {call} {arg}",
     "\xE0 partir de exo6 un redimensionnement n'active ni ne d\xE9sactive rien : le programme a appel\xE9 {call} {arg}"},
    {"asks.resized-picture", "after a resize to {w} \xD7 {h}, the picture of 640 \xD7 480 scaled to fill the window, the viewport set to the window's new size",
     "apr\xE8s un redimensionnement \xE0 {w} \xD7 {h}, l'image de 640 \xD7 480 \xE0 l'\xE9" "chelle de la fen\xEAtre, qu'elle remplit, la zone d'affichage mise \xE0 la nouvelle taille de la fen\xEAtre"},
    {"asks.resized-lit", "after a resize the scene is still lit",
     "apr\xE8s un redimensionnement la sc\xE8ne est toujours \xE9" "clair\xE9" "e"},

    // What the frames of a driven program show.
    {"cube.user", "the user cube",
     "le cube de l'utilisateur"},
    {"keys.none", "no key",
     "aucune touche"},
    {"keys.times", "{n} \xD7 {key}",
     "{n} \xD7 {key}"},
    {"keys.pointer", "the pointer moved to ({x}, {y})",
     "la souris amen\xE9" "e en ({x}, {y})"},
    {"keys.drag", "a drag to ({x}, {y})",
     "un glisser jusqu'en ({x}, {y})"},
    {"where.state", "after {keys} (eye at ({px}, {py}, {pz}), pitch {phi}, heading {theta}; user cube at ({cx}, {cy}, {cz}) turned {rot})",
     "apr\xE8s {keys} (oeil en ({px}, {py}, {pz}), tangage {phi}, cap {theta} ; cube en ({cx}, {cy}, {cz}) tourn\xE9 de {rot})"},
    {"point.scene-placed", "{what}: the scene shows where it should ({n} pixels show there)",
     "{what} : la sc\xE8ne se voit l\xE0 o\xF9 elle doit \xEAtre ({n} pixels y montrent quelque chose)"},
    {"point.cube-fills", "{what}: {cube} fills its outline ({shown} of {inner} pixels inside it show)",
     "{what} : {cube} remplit son contour ({shown} pixels sur {inner} \xE0 l'int\xE9rieur se voient)"},
    {"point.black-elsewhere", "{what}: black away from the cubes and axes ({n} pixels show something there)",
     "{what} : noir loin des cubes et des axes ({n} pixels y montrent quelque chose)"},
    {"point.face-middle", "{what}: {cube}, the middle of its face {n}",
     "{what} : {cube}, le milieu de sa face {n}"},
    {"point.face-point", "{what}: {cube}, a point of its face {n}", "{what} : {cube}, un point de sa face {n}"},
    {"point.face-before", "{what}: {cube}, a point of its face {n} in front of a face drawn later ({other}, face {m})",
     "{what} : {cube}, un point de sa face {n} devant une face dessin\xE9" "e apr\xE8s ({other}, face {m})"},
    {"point.axes-white", "frame {frame}: the axes white along their length ({white} of {n} points)",
     "image {frame} : les axes blancs sur toute leur longueur ({white} points sur {n})"},
    {"point.no-axis", "frame {frame}: no axis shows ({n} pixels along them show)",
     "image {frame} : aucun axe ne se voit ({n} pixels le long des axes se voient)"},
    {"point.front-ambient", "frame 300: the user cube's front face, turned away from the light, shows the ambient light alone ({n} of {all} points brighter)",
     "image 300 : la face avant du cube, tourn\xE9" "e \xE0 l'oppos\xE9 de la lumi\xE8re, ne montre que la lumi\xE8re ambiante ({n} points sur {all} plus clairs)"},
    {"point.front-lit", "frame {frame}: the user cube's front face, shaded by the light where its orbit puts it on that frame (scaled from the face's own colour on frame {ambient}, the light behind it)",
     "image {frame} : la face avant du cube, \xE9" "clair\xE9" "e par la lumi\xE8re l\xE0 o\xF9 son orbite la met \xE0 cette image (\xE0 l'\xE9" "chelle de la couleur de la face \xE0 l'image {ambient}, la lumi\xE8re derri\xE8re elle)"},
    {"asks.cube-quarter", "the user cube shows over a quarter of its outline in at least half the frames: it does in {seen} of {n}",
     "le cube se voit sur plus d'un quart de son contour dans au moins la moiti\xE9 des images : c'est le cas dans {seen} sur {n}"},
    {"skip.needs-pointer-turn-18", "walking along a heading needs the pointer to turn the view 18 degrees right, which the frame does not show (see the pointer's checks)",
     "marcher selon un cap demande que la souris tourne la vue de 18 degr\xE9s \xE0 droite, ce que l'image ne montre pas (voir les v\xE9rifications de la souris)"},
    {"skip.needs-pointer-turn", "walking along a heading needs the pointer to turn the view 11.25 degrees right, which the frame does not show (see the pointer's checks)",
     "marcher selon un cap demande que la souris tourne la vue de 11,25 degr\xE9s \xE0 droite, ce que l'image ne montre pas (voir les v\xE9rifications de la souris)"},
    {"asks.lit-start", "lit at start: surfaces brighter than the ambient light alone",
     "\xE9" "clair\xE9 au d\xE9part : des surfaces plus claires que la lumi\xE8re ambiante seule"},
    {"asks.off-ambient", "with the light off, no surface brighter than the ambient light",
     "la lumi\xE8re \xE9teinte, aucune surface plus claire que la lumi\xE8re ambiante"},
    {"asks.long-run", "after 3000 frames, the program ends with status 0 when told to",
     "apr\xE8s 3000 images, le programme finit avec le statut 0 quand on le lui demande"},
    {"asks.long-run-quiet", "nothing on standard error in 3000 frames",
     "rien sur la sortie d'erreur en 3000 images"},
    {"asks.close", "closing the window ends the program with status 0",
     "fermer la fen\xEAtre termine le programme avec le statut 0"},
    {"asks.close-quiet", "nothing on standard error up to the close",
     "rien sur la sortie d'erreur jusqu'\xE0 la fermeture"},
    {"asks.other-lit", "frame 300: the light lights other surfaces",
     "image 300 : la lumi\xE8re \xE9" "claire d'autres surfaces"},

    // Textures.
    {"point.face-at", "frame {frame}, {cube}, face {face} at ({s}, {t})",
     "image {frame}, {cube}, face {face} en ({s}, {t})"},
    {"point.black-square", "{at}, a black square",
     "{at}, une case noire"},
    {"point.white-square", "{at}, a white square",
     "{at}, une case blanche"},
    {"point.texel", "{at}, texel {texel} times the light",
     "{at}, texel {texel} fois la lumi\xE8re"},
    {"point.material", "{when}: {n} of {all} points of the user cube's front face differ from the lit material",
     "{when} : {n} points sur {all} de la face avant du cube diff\xE8rent du mat\xE9riau \xE9" "clair\xE9"},
    {"when.textured-start", "textured at start",
     "textur\xE9 au d\xE9part"},
    {"when.t-off", "after the t key texturing is off",
     "apr\xE8s la touche t la texture est d\xE9sactiv\xE9" "e"},
    {"when.capital-t", "the capital T does nothing",
     "la majuscule T ne fait rien"},
    {"when.t-on", "after a second press of the t key texturing is back on",
     "apr\xE8s un second appui sur la touche t la texture est r\xE9" "activ\xE9" "e"},
    {"skip.needs-near", "needs z to bring the eye up to the user cube, whose face would fill much of the frame (see the walking eye's checks)",
     "demande que z am\xE8ne l'oeil pr\xE8s du cube, dont la face remplirait une grande partie de l'image (voir les v\xE9rifications du d\xE9placement de l'oeil)"},
    {"skip.needs-far", "needs s to take the eye 30 away, where the cubes still show (see the walking eye's checks)",
     "demande que s \xE9loigne l'oeil de 30, o\xF9 les cubes se voient encore (voir les v\xE9rifications du d\xE9placement de l'oeil)"},
    {"asks.sharp-near", "the checker is sharp up close (GL_NEAREST): no texel blended with its neighbour",
     "le damier est net de pr\xE8s (GL_NEAREST) : aucun texel m\xE9lang\xE9 \xE0 son voisin"},
    {"asks.black-near", "up close, the black squares fill much of the frame",
     "de pr\xE8s, les cases noires remplissent une grande partie de l'image"},
    {"asks.sharp-far", "the checker is sharp far away (GL_NEAREST): no texel blended with its neighbour",
     "le damier est net de loin (GL_NEAREST) : aucun texel m\xE9lang\xE9 \xE0 son voisin"},
    {"asks.gen-textures", "exo9 makes its six textures with one glGenTextures(6, ...)",
     "exo9 cr\xE9" "e ses six textures par un seul glGenTextures(6, ...)"},
    {"asks.gen-lists", "the program makes its display lists with glGenLists",
     "le programme cr\xE9" "e ses listes d'affichage avec glGenLists"},
    {"calls.binds", "the cube list's binds and batches",
     "les liaisons et les lots de la liste du cube"},
    {"calls.frame-binds", "the frame's binds and the call after each",
     "les liaisons de l'image et l'appel qui suit chacune"},

    // Display lists.
    {"asks.gen-two", "one glGenLists(2) for the two lists",
     "un seul glGenLists(2) pour les deux listes"},
    {"asks.new-lists", "the two lists compiled once each, into the base glGenLists returns and the base + 1",
     "les deux listes compil\xE9" "es une fois chacune, dans la base que rend glGenLists et dans la base + 1"},
    {"asks.list-compile-only", "list {list} compiled with GL_COMPILE, which draws nothing while the list is built",
     "liste {list} compil\xE9" "e en GL_COMPILE, qui ne dessine rien pendant la construction de la liste"},
    {"asks.call-lists", "every frame calls only the two lists, the base and the base + 1",
     "chaque image n'appelle que les deux listes, la base et la base + 1"},
    {"asks.base", "glGenLists returns {base} here",
     "glGenLists rend ici {base}"},
    {"asks.same-frames", "frame {frame} is the same whatever base glGenLists returns",
     "l'image {frame} est la m\xEAme quelle que soit la base que rend glGenLists"},
    {"asks.not-empty", "frame {frame} shows the scene, not an empty window",
     "l'image {frame} montre la sc\xE8ne, pas une fen\xEAtre vide"},
    {"calls.axis-list", "the axis list",
     "la liste des axes"},
    {"calls.cube-list", "the cube list",
     "la liste du cube"},

    // Start-up and frames, call by call.
    {"calls.startup", "the calls before the main loop",
     "les appels avant la boucle principale"},
    {"calls.frame", "frame {n}",
     "l'image {n}"},
    {"calls.frame-input", "frame {n} after the input",
     "l'image {n} apr\xE8s les entr\xE9" "es"},
    {"calls.frame-unlit", "frame {n} with light 0 off",
     "l'image {n} avec la lumi\xE8re 0 \xE9teinte"},
    {"asks.no-idle", "no idle, timer, entry, visibility or active-motion callback: the program called {call}",
     "ni fonction d'attente, ni minuterie, ni entr\xE9" "e, ni visibilit\xE9, ni mouvement avec bouton : le programme a appel\xE9 {call}"},
    {"asks.cube-list-second", "the cube list is compiled second, after the axes",
     "la liste du cube est compil\xE9" "e en second, apr\xE8s les axes"},
    {"asks.textured-cube", "the textured cube list: glBegin(GL_QUADS), 24 corners each with its texture coordinate before it, glEnd(), and no colour",
     "la liste du cube textur\xE9 : glBegin(GL_QUADS), 24 coins chacun pr\xE9" "c\xE9" "d\xE9 de sa coordonn\xE9" "e de texture, glEnd(), et aucune couleur"},
    {"asks.tex-coord", "corner {n} of the cube takes the texture coordinate {st}",
     "le coin {n} du cube prend la coordonn\xE9" "e de texture {st}"},
    {"asks.swap-request", "Draw asks for the next frame with glutPostRedisplay right after its swap: swap {n} is followed by {call}",
     "Draw demande l'image suivante par glutPostRedisplay juste apr\xE8s son \xE9" "change : l'\xE9" "change {n} est suivi de {call}"},
    {"asks.one-request", "one glutPostRedisplay a frame, Draw's own: a second one in frame {frame}{?draw}, in Draw{/}{?callback}, in a callback{/}",
     "un seul glutPostRedisplay par image, celui de Draw : un second \xE0 l'image {frame}{?draw}, dans Draw{/}{?callback}, dans une fonction d'entr\xE9" "e{/}"},
    {"asks.nothing-between", "between two frames the input callbacks only flip or read a capability: {call} called between frames, in frame {frame}",
     "entre deux images les fonctions d'entr\xE9" "e ne font que basculer ou lire une capacit\xE9 : {call} appel\xE9 entre deux images, \xE0 l'image {frame}"},
    {"asks.swaps", "the program draws frame after frame, each ended by a swap: {n} swaps seen",
     "le programme dessine image apr\xE8s image, chacune finie par un \xE9" "change : {n} \xE9" "changes vus"},

    // The JPEG loader.
    {"situation.case", "the test picture \"{name}\" as texture.jpg",
     "l'image de test \"{name}\" comme texture.jpg"},
    {"situation.missing", "no {file}",
     "{file} absent"},
    {"situation.narrow", "a {file} of 255 \xD7 256 pixels",
     "un {file} de 255 \xD7 256 pixels"},
    {"where.situation", "{situation}",
     "{situation}"},
    {"asks.in-time", "the program ends within {s} s, whatever the file",
     "le programme finit en moins de {s} s, quel que soit le fichier"},
    {"asks.in-memory", "the program uses less than {mib} MiB, whatever the file",
     "le programme utilise moins de {mib} Mio, quel que soit le fichier"},
    {"asks.file-changed", "set-up: the file changed under the program as planned",
     "pr\xE9paration : le fichier a chang\xE9 sous le programme comme pr\xE9vu"},
    {"asks.no-sanitizer", "no sanitizer report on standard error",
     "aucun rapport de sanitizer sur la sortie d'erreur"},
    {"asks.stdout-help", "the loader writes nothing to standard output but the help text",
     "le chargeur n'\xE9" "crit rien sur la sortie standard \xE0 part le texte d'aide"},
    {"asks.stderr-message", "standard error holds the loader's message and nothing else",
     "la sortie d'erreur contient le message du chargeur et rien d'autre"},
    {"asks.stdout-message", "standard output holds the help text, then the loader's message",
     "la sortie standard contient le texte d'aide, puis le message du chargeur"},
    {"asks.message-on", "standard error holds the message \"{message}\"",
     "la sortie d'erreur contient le message \"{message}\""},
    {"asks.libjpeg-only", "libjpeg's own message, not one of the loader's \"Erreur : ...\"",
     "le message de libjpeg lui-m\xEAme, pas un \"Erreur : ...\" du chargeur"},
    {"asks.libjpeg-said", "libjpeg says why on standard error, one line ended by a newline",
     "libjpeg dit pourquoi sur la sortie d'erreur, une ligne finie par un retour"},
    {"asks.no-upload", "nothing is uploaded after a failure",
     "rien n'est charg\xE9 en texture apr\xE8s un \xE9" "chec"},
    {"asks.decoded", "the texture uploaded is the 256 \xD7 256 RGB picture libjpeg decodes",
     "la texture charg\xE9" "e est l'image RGB de 256 \xD7 256 que d\xE9" "code libjpeg"},
    {"asks.size-names-no-file", "the size message names no file",
     "le message de taille ne nomme aucun fichier"},
    {"asks.faces-before", "the faces before the bad one are uploaded one by one, none after it: face {face}",
     "les faces avant la mauvaise sont charg\xE9" "es une \xE0 une, aucune apr\xE8s : face {face}"},
    {"asks.face-decoded", "face {face}: the texels uploaded are what libjpeg decodes",
     "face {face} : les texels charg\xE9s sont ce que d\xE9" "code libjpeg"},

    // The JPEG loader, more.
    {"situation.unreadable", "a texture.jpg the program may not read",
     "un texture.jpg que le programme n'a pas le droit de lire"},

    // Any other check.
    {"check.values", "{Behaviour}{?where} ({where}){/}: {?name}{name}: {/}the program gives {prog_bytes}, the lab asks for {?relation}{relation} {/}{lab_bytes}{?note} ({note_bytes}){/}.",
     "{Behaviour}{?where} ({where}){/} : {?name}{name} : {/}le programme donne {prog_bytes}, le TP demande {?relation}{relation} {/}{lab_bytes}{?note} ({note_bytes}){/}."},
    {"cmp.eq", "", ""},
    {"cmp.ne", "anything but", "autre chose que"},
    {"cmp.lt", "less than", "moins de"},
    {"cmp.le", "at most", "au plus"},
    {"cmp.gt", "more than", "plus de"},
    {"cmp.ge", "at least", "au moins"},
    {"check.text", "{Behaviour}{?where} ({where}){/}: {?note_bytes}{note_bytes}; {/}the program's text differs from the lab's at line {line}: {?lab_bytes}the lab's reads \"{lab_bytes}\"{/}{?nolab}the lab's text has no such line{/}, the program's {?prog_bytes}\"{prog_bytes}\"{/}{?noprog}has none{/}.",
     "{Behaviour}{?where} ({where}){/} : {?note_bytes}{note_bytes} ; {/}le texte du programme diff\xE8re de celui du TP \xE0 la ligne {line} : {?lab_bytes}celui du TP dit \"{lab_bytes}\"{/}{?nolab}celui du TP n'a pas cette ligne{/}, celui du programme {?prog_bytes}\"{prog_bytes}\"{/}{?noprog}n'en a pas{/}."},
    {"check.note", "{Behaviour}{?where} ({where}){/}: {note_bytes}", "{Behaviour}{?where} ({where}){/} : {note_bytes}"},
    // A check whose test says what the lab asks.
    {"check.asks", "{Behaviour}{?where} ({where}){/}: not as the lab asks: {note_bytes}.",
     "{Behaviour}{?where} ({where}){/} : pas comme le demande le TP : {note_bytes}."},

    {"check.plain", "{Behaviour}{?where} ({where}){/}: a check failed; the details are folded below.",
     "{Behaviour}{?where} ({where}){/} : une v\xE9rification a \xE9" "chou\xE9 ; le d\xE9tail est repli\xE9 plus bas."},
};

const std::map<std::string, const Entry*>& Index()
{
    static const std::map<std::string, const Entry*> index = [] {
        std::map<std::string, const Entry*> m;
        for (const Entry& e : table)
            m[e.id] = &e;
        return m;
    }();
    return index;
}

std::string Latin1(const char* s)
{
    std::string r;
    for (; *s; s++) {
        const unsigned char c = *s;
        if (c < 0x80) {
            r += static_cast<char>(c);
        } else {
            r += static_cast<char>(0xC0 | (c >> 6));
            r += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return r;
}

std::string Find(const Values& v, const std::string& key)
{
    for (const auto& [k, x] : v)
        if (k == key)
            return x;
    return "";
}

// "0.05", "-2.5", "1e-08": a number alone, with a decimal point.
bool Decimal(const std::string& s)
{
    size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
    const size_t dot = s.find('.');
    if (dot == std::string::npos || dot == i || s.find('.', dot + 1) != std::string::npos)
        return false;
    for (; i < s.size(); i++)
        if (!(s[i] == '.' || (s[i] >= '0' && s[i] <= '9') ||
              ((s[i] == 'e' || s[i] == '-' || s[i] == '+') && i > dot)))
            return false;
    return s[dot + 1] >= '0' && s[dot + 1] <= '9';
}

bool EndsWithBytes(const std::string& key)
{
    return key.size() > 6 && key.compare(key.size() - 6, 6, "_bytes") == 0;
}

}  // namespace

Lang Parse(const std::string& name)
{
    if (name.rfind("fr", 0) == 0)
        return Lang::Fr;
    if (name.rfind("en", 0) == 0)
        return Lang::En;
    return FromEnvironment();
}

Lang FromEnvironment()
{
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* s = std::getenv(v);
        if (s != nullptr && *s != 0)
            return std::strncmp(s, "fr", 2) == 0 ? Lang::Fr : Lang::En;
    }
    return Lang::En;
}

std::string Number(const std::string& s, Lang lang)
{
    std::string r = s;
    if (lang == Lang::Fr && Decimal(r))
        r[r.find('.')] = ',';
    return r;
}

std::string Readable(const std::string& bytes)
{
    std::string r;
    char b[8];
    for (const char ch : bytes) {
        const unsigned char c = ch;
        if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F)) {
            r += ch;
        } else if (c >= 0xA0) {
            r += static_cast<char>(0xC0 | (c >> 6));
            r += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            std::snprintf(b, sizeof b, "\\x%02X", c);
            r += b;
        }
    }
    return r;
}

bool Known(const std::string& id)
{
    return Index().count(id) != 0;
}

std::string Say(const std::string& id, const Values& values, Lang lang)
{
    const auto e = Index().find(id);
    if (e == Index().end())
        return id;
    const std::string t = Latin1(lang == Lang::Fr ? e->second->fr : e->second->en);
    std::string r;
    std::vector<bool> shown;  // one per open {?name} segment
    auto Showing = [&] { return shown.empty() || shown.back(); };
    for (size_t i = 0; i < t.size();) {
        if (t[i] != '{') {
            if (Showing())
                r += t[i];
            i++;
            continue;
        }
        const size_t end = t.find('}', i);
        if (end == std::string::npos) {
            r += t.substr(i);
            break;
        }
        const std::string key = t.substr(i + 1, end - i - 1);
        i = end + 1;
        if (key == "/") {
            if (!shown.empty())
                shown.pop_back();
        } else if (!key.empty() && key[0] == '?') {
            shown.push_back(Showing() && !Find(values, key.substr(1)).empty());
        } else if (Showing()) {
            // {Name}: the value of `name`, its first letter a capital, to begin a sentence.
            const bool capital = key[0] >= 'A' && key[0] <= 'Z';
            const std::string name = capital ? static_cast<char>(key[0] - 'A' + 'a') + key.substr(1) : key;
            const std::string v = Find(values, name);
            // A word of the table ("@cube.b"), phrases ("{{point.cube-face|...}}"), or as it
            // is. What a program printed is only made readable: it is no table's words, and a
            // program cannot make the report say a sentence of the table by printing its id.
            // A sentence said already ("printed_said": what a run printed, in its own
            // sentence) is put in as it is.
            const bool already = name.size() > 5 && name.compare(name.size() - 5, 5, "_said") == 0;
            const bool printed = already || (EndsWithBytes(name) && name != "note_bytes");
            std::string said = already ? v : printed ? Readable(v) : Text(v, lang, EndsWithBytes(name));
            // A number alone is written with a decimal comma in French ("0,05"); places
            // "(0, 0, 4.7)" and calls keep their points, whose commas part the coordinates.
            if (!printed)
                said = Number(said, lang);
            const bool word = !printed && ((v.size() > 1 && v[0] == '@' && Known(v.substr(1))) || !PhraseId(v).empty());
            // Only the table's words: a program's name ("exo7") keeps its letters.
            if (capital && word && !said.empty() && said[0] >= 'a' && said[0] <= 'z')
                said[0] = static_cast<char>(said[0] - 'a' + 'A');
            r += said;
        }
    }
    return r;
}

namespace {

// The end of the phrase that begins at `b` ("{{"): the index just past its "}}", or npos.
size_t PhraseEnd(const std::string& s, size_t b)
{
    int depth = 0;
    for (size_t i = b; i + 1 < s.size(); i++) {
        if (s[i] == '{' && s[i + 1] == '{') {
            depth++;
            i++;
        } else if (s[i] == '}' && s[i + 1] == '}') {
            if (--depth == 0)
                return i + 2;
            i++;
        }
    }
    return std::string::npos;
}

// A phrase's id and values, from its text without the outer braces.
bool ParsePhrase(const std::string& inner, std::string& id, Values& values)
{
    std::vector<std::string> parts;
    int depth = 0;
    size_t b = 0;
    for (size_t i = 0; i < inner.size(); i++) {
        if (i + 1 < inner.size() && inner[i] == '{' && inner[i + 1] == '{') {
            depth++;
            i++;
        } else if (i + 1 < inner.size() && inner[i] == '}' && inner[i + 1] == '}') {
            depth--;
            i++;
        } else if (inner[i] == '|' && depth == 0) {
            parts.push_back(inner.substr(b, i - b));
            b = i + 1;
        }
    }
    parts.push_back(inner.substr(b));
    id = parts[0];
    values.clear();
    for (size_t k = 1; k < parts.size(); k++) {
        const size_t eq = parts[k].find('=');
        if (eq == std::string::npos)
            return false;
        values.push_back({parts[k].substr(0, eq), parts[k].substr(eq + 1)});
    }
    return Known(id);
}

void CollectIds(const std::string& s, std::vector<std::string>& ids)
{
    if (s.size() > 1 && s[0] == '@' && Known(s.substr(1)))
        ids.push_back(s.substr(1));
    for (size_t i = 0; i + 1 < s.size(); i++) {
        if (s[i] != '{' || s[i + 1] != '{')
            continue;
        const size_t e = PhraseEnd(s, i);
        if (e == std::string::npos)
            return;
        std::string id;
        Values v;
        ParsePhrase(s.substr(i + 2, e - i - 4), id, v);
        ids.push_back(id);
        for (const auto& [k, x] : v)
            CollectIds(x, ids);
        i = e - 1;
    }
}

}  // namespace

std::string Phrase(const std::string& id, const Values& values)
{
    std::string r = "{{" + id;
    for (const auto& [k, v] : values)
        r += "|" + k + "=" + v;
    return r + "}}";
}

std::string Text(const std::string& s, Lang lang, bool bytes)
{
    if (s.size() > 1 && s[0] == '@' && Known(s.substr(1)))
        return Word(s.substr(1), lang);
    std::string r;
    size_t i = 0;
    while (i < s.size()) {
        const size_t b = s.find("{{", i);
        const size_t e = b == std::string::npos ? b : PhraseEnd(s, b);
        const std::string plain = s.substr(i, e == std::string::npos ? std::string::npos : b - i);
        r += bytes ? Readable(plain) : plain;
        if (e == std::string::npos)
            break;
        std::string id;
        Values v;
        if (ParsePhrase(s.substr(b + 2, e - b - 4), id, v))
            r += Say(id, v, lang);
        else
            r += bytes ? Readable(s.substr(b, e - b)) : s.substr(b, e - b);
        i = e;
    }
    return r;
}

std::string PhraseId(const std::string& s)
{
    if (s.rfind("{{", 0) != 0)
        return "";
    const size_t e = PhraseEnd(s, 0);
    std::string id;
    Values v;
    return e != std::string::npos && ParsePhrase(s.substr(2, e - 4), id, v) ? id : "";
}

std::vector<std::string> PhraseIds(const std::string& s)
{
    std::vector<std::string> ids;
    CollectIds(s, ids);
    return ids;
}

std::vector<std::string> Ids()
{
    std::vector<std::string> r;
    for (const Entry& e : table)
        r.push_back(e.id);
    return r;
}

std::vector<std::string> Marks(const std::string& id, Lang lang)
{
    std::vector<std::string> r;
    const auto e = Index().find(id);
    if (e == Index().end())
        return r;
    const std::string t = lang == Lang::Fr ? e->second->fr : e->second->en;
    for (size_t i = t.find('{'); i != std::string::npos; i = t.find('{', i + 1)) {
        const size_t end = t.find('}', i);
        if (end == std::string::npos)
            break;
        std::string k = t.substr(i + 1, end - i - 1);
        if (k == "/")
            continue;
        if (k[0] == '?')
            k = k.substr(1);
        if (k[0] >= 'A' && k[0] <= 'Z')
            k[0] = static_cast<char>(k[0] - 'A' + 'a');
        r.push_back(k);
    }
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

std::string Word(const std::string& id, Lang lang)
{
    return Say(id, {}, lang);
}

std::string Behaviour(const std::string& name, Lang lang)
{
    return Known("behaviour." + name) ? Word("behaviour." + name, lang) : name;
}

}  // namespace messages
