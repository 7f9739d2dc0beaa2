// The checker's table of messages. French entries are Latin-1 bytes, like the programs' own
// texts; Say and Word hand out UTF-8.

#include "messages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace messages {

namespace {

// One message, keyed by its identifier, in both languages. Say finds the entry through Index,
// converts the chosen text from Latin-1 to UTF-8, then fills its placeholders from the values the
// caller passes: {name} inserts a value, {?name} opens a segment kept when that value is not
// empty, {/} closes the segment, and {Name} capitalises a word of the table. Word and Behaviour
// are thin layers over the same path. The table is constant and the index is built once, so the
// functions here share no state that changes afterwards.
struct Entry {
    // The key for Say, matched byte for byte, spaces and capitals included: "class.state.does not
    // build" and "behaviour.JPEG loader" are whole identifiers. It must be unique in the table,
    // because the index keeps one entry per identifier.
    const char* id;
    // Latin-1 like the French, not just plain ASCII: the "rate" and "key.cube" texts hold the
    // degree sign as \xB0. Both languages therefore go through the same conversion in Say.
    const char* en;
    // A hex escape takes every hex digit that follows it, so a literal is split wherever the next
    // letter is one of a to f: "\xE9" "chou\xE9" keeps the c out of the escape. Placeholders are
    // looked up by name, so a translation may move them within the sentence, but their names must
    // stay those of the English text.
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
    {"page.missing", "missing", "absent"},
    {"page.exercise", "exercise", "exercice"},
    {"page.seen", "What a user sees and does", "Ce que voit et fait l'utilisateur"},
    {"page.drawn", "How it is drawn", "Comment c'est dessin\xE9"},
    {"page.other", "Not classified", "Non class\xE9"},
    {"page.seen.about", "frames, keys, pointer, console, files, errors.",
     "images, touches, souris, console, fichiers, erreurs."},
    {"page.drawn.about", "the exact GL calls, their order, the number types, the display lists.",
     "les appels GL exacts, leur ordre, les types des nombres, les listes d'affichage."},
    {"page.missing.row", "missing: no program {exercise} in the folder",
     "absent : pas de programme {exercise} dans le dossier"},
    {"page.missing.text", "Missing: the folder holds no program {exercise}, so none of its tests ran.",
     "Absent : le dossier ne contient pas de programme {exercise}, aucun de ses tests n'a tourn\xE9."},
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
    {"page.own.list", "{n} of the project's own tests, which do not apply to a folder of programs",
     "{n} tests propres au projet, qui ne s'appliquent pas \xE0 un dossier de programmes"},
    {"page.skipped.list", "{n} skipped", "{n} non lanc\xE9s"},
    {"term.progress", "{done} of {all} tests", "{done} tests sur {all}"},
    {"term.failed.one", "1 test failed:", "1 test a \xE9" "chou\xE9 :"},
    {"term.failed.onecause", "{n} tests failed, for one cause:", "{n} tests ont \xE9" "chou\xE9, pour une seule cause :"},
    {"term.failed", "{n} tests failed, for {causes} causes; the first {shown}:",
     "{n} tests \xE9" "chou\xE9s, pour {causes} causes ; les {shown} premi\xE8res :"},
    {"term.report", "Report: {path}", "Rapport : {path}"},

    // The summary of a class (classreport).
    {"class.title", "Class report", "Rapport de la classe"},
    {"class.intro", "{n} submissions. Per exercise, two levels: {seen}, what a user sees and does (frames, keys, pointer, console, files, exit status), and {drawn}, how it is drawn (the GL calls). Each cell links to the submission's report, or to its build page when the exercise does not build or is missing. The marks ({marks}) follow the marking scheme; every row is also in {tsv}.",
     "{n} rendus. Pour chaque exercice, deux niveaux : {seen}, ce que voit et fait l'utilisateur (images, touches, souris, console, fichiers, statut de sortie), et {drawn}, comment c'est dessin\xE9 (les appels GL). Chaque case m\xE8ne au rapport du rendu, ou \xE0 sa page de compilation quand l'exercice ne compile pas ou manque. Les notes ({marks}) suivent le bar\xE8me ; chaque ligne est aussi dans {tsv}."},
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
    {"class.build", "build", "compilation"},
    {"class.line", "{name}: {total} of {max}", "{name} : {total} sur {max}"},
    {"class.line.passed", "; passed", " ; r\xE9ussi"},
    {"class.line.part", "; {what}: {list}", " ; {what} : {list}"},
    {"class.build.title", "Build of {name}", "Compilation de {name}"},
    {"class.build.kind", "Recognised as: {kind}. The whole output: {log}.", "Reconnu comme : {kind}. Toute la sortie : {log}."},
    {"class.build.built", "built", "compil\xE9"},
    {"class.build.missing", "missing (not handed in)", "manquant (non rendu)"},
    {"class.build.errors", "The compiler's first errors:", "Les premi\xE8res erreurs du compilateur :"},
    {"class.checking", "Checking {n} submissions of {dir}, {at} at a time ({cores} cores)",
     "V\xE9rification de {n} rendus de {dir}, {at} \xE0 la fois ({cores} processeurs)"},
    {"class.checked.one", "  {name}: checked ({kind})", "  {name} : v\xE9rifi\xE9 ({kind})"},
    {"class.checked", "Checked in {seconds} s", "V\xE9rifi\xE9s en {seconds} s"},
    {"class.written", "Class report: {path}", "Rapport de la classe : {path}"},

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
    {"behaviour.runs and closes", "runs and closes", "fonctionne et se ferme"},
    {"behaviour.projection and reshape", "projection and reshape", "projection et redimensionnement"},
    {"behaviour.quad and axes", "quad and axes", "quadrilat\xE8re et axes"},
    {"behaviour.start-up", "start-up", "d\xE9marrage"},
    {"behaviour.t key", "t key", "touche t"},
    {"behaviour.textured cube", "textured cube", "cube textur\xE9"},
    {"behaviour.walking eye", "walking eye", "d\xE9placement de l'oeil"},
    {"behaviour.window", "window", "fen\xEAtre"},

    // Colours.
    {"colour.one", "({c})", "({c})"},
    {"colour.one-of", "one of {c}", "l'une de {c}"},
    {"colour.none-of", "anything but {c}", "autre chose que {c}"},
    {"colour.or", " or ", " ou "},
    {"colour.outside", "nothing: the point lies outside the frame", "rien : le point est hors de l'image"},

    // What a frame shows.
    {"probe", "{what}: at pixel ({x}, {y}) of frame {frame}, the lab asks for {expected}; the program shows {observed}.",
     "{what} : au pixel ({x}, {y}) de l'image {frame}, le TP demande {expected} ; le programme montre {observed}."},
    {"probe.near", "{what}: around pixel ({x}, {y}) of frame {frame}, the lab asks for {expected}; the closest the program shows is {observed}.",
     "{what} : autour du pixel ({x}, {y}) de l'image {frame}, le TP demande {expected} ; le plus proche que montre le programme est {observed}."},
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
    {"run.crash", "{program} crashed ({signal}){?before} before its first frame{/}; {printed}",
     "{program} a plant\xE9 ({signal}){?before} avant sa premi\xE8re image{/} ; {printed}"},
    {"run.hang.nowindow", "{program} hung: it opened no window and drew no frame within {seconds} s, so it was stopped; {printed}",
     "{program} est bloqu\xE9 : ni fen\xEAtre ni image en {seconds} s, il a \xE9t\xE9 arr\xEAt\xE9 ; {printed}"},
    {"run.hang", "{program} hung: it did not end within {seconds} s, so it was stopped; {printed}",
     "{program} est bloqu\xE9 : il n'a pas fini en {seconds} s, il a \xE9t\xE9 arr\xEAt\xE9 ; {printed}"},
    {"run.nowindow", "{program} ended with status {code} without opening its window; {printed}",
     "{program} s'est termin\xE9 avec le statut {code} sans ouvrir sa fen\xEAtre ; {printed}"},
    {"run.never", "{program} never showed its window: {n} tests failed for that reason alone.",
     "{program} n'a jamais montr\xE9 sa fen\xEAtre : {n} tests ont \xE9" "chou\xE9 pour cette seule raison."},
    {"run.variant", "{program} calls {variant} where the lab asks for {expected}: {n} tests say so, and other checks may fail only because the values they read from its frames are then misplaced.",
     "{program} appelle {variant} l\xE0 o\xF9 le TP demande {expected} : {n} tests le disent, et d'autres v\xE9rifications peuvent \xE9" "chouer pour la seule raison que les valeurs lues dans ses images sont alors d\xE9" "cal\xE9" "es."},
    {"run.notstarted", "{program} never showed a frame, so its other {n} tests were not run: what it did instead is below.",
     "{program} n'a jamais montr\xE9 d'image : ses {n} autres tests n'ont donc pas \xE9t\xE9 lanc\xE9s. Ce qu'il a fait \xE0 la place est ci-dessous."},
    {"run.notstarted.here", "{n} not run because the program never showed a frame (said above).",
     "{n} non lanc\xE9s parce que le programme n'a jamais montr\xE9 d'image (voir plus haut)."},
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
    {"calls", "{what}: call {index} should be {expected}; the program called {observed}.",
     "{what} : l'appel {index} doit \xEAtre {expected} ; le programme a appel\xE9 {observed}."},
    {"calls.end", "{what}: call {index} should be {expected}; the program made no more of the calls the check watches.",
     "{what} : l'appel {index} doit \xEAtre {expected} ; le programme n'a plus fait aucun des appels observ\xE9s."},
    {"calls.extra", "{what}: the lab's list ends after {index} calls; the program went on with {observed}.",
     "{what} : la liste du TP s'arr\xEAte apr\xE8s {index} appels ; le programme continue avec {observed}."},
    {"calls.added", "{what}: before call {index} ({expected}), the program makes calls the lab does not ask for: {observed}.",
     "{what} : avant l'appel {index} ({expected}), le programme fait des appels que le TP ne demande pas : {observed}."},
    {"calls.missing", "{what}: the program leaves out call {index} of the lab's list: {expected}.",
     "{what} : le programme omet l'appel {index} de la liste du TP : {expected}."},
    {"calls.variant", "{what}: the program called {observed}, the lab asks for {expected}.",
     "{what} : le programme a appel\xE9 {observed}, le TP demande {expected}."},
    {"frame.noview", "A frame of {program} lacks the glRotated and glTranslated calls that place the eye and the user cube{?variant}: it called {variant}, the lab asks for glRotated and glTranslated{/}.",
     "Une image de {program} n'a pas les appels glRotated et glTranslated qui placent l'oeil et le cube{?variant} : il a appel\xE9 {variant}, le TP demande glRotated et glTranslated{/}."},

    // The animation.
    {"rate", "{Cube} turns {lab}\xB0 a frame{?axis} about {axis}{/}; the program turns it {prog}\xB0 a frame: at frame {frame} it has turned {got}\xB0 instead of {want}\xB0.",
     "{Cube} tourne de {lab}\xB0 par image{?axis} autour de {axis}{/} ; le programme le tourne de {prog}\xB0 par image : \xE0 l'image {frame} il a tourn\xE9 de {got}\xB0 au lieu de {want}\xB0."},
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
    {"key.eye", "After one press of the {key} key, the eye should be at {lab}; the program put it at {prog}.",
     "Apr\xE8s un appui sur la touche {key}, l'oeil doit \xEAtre en {lab} ; le programme l'a mis en {prog}."},
    {"key.cube", "After one press of the {key} key, the user cube should be at {lab}, turned {labrot}\xB0; the program put it at {prog}, turned {progrot}\xB0.{?variant} It called {variant}, where the lab asks for glRotated and glTranslated.{/}",
     "Apr\xE8s un appui sur la touche {key}, le cube doit \xEAtre en {lab}, tourn\xE9 de {labrot}\xB0 ; le programme l'a mis en {prog}, tourn\xE9 de {progrot}\xB0.{?variant} Il a appel\xE9 {variant}, l\xE0 o\xF9 le TP demande glRotated et glTranslated.{/}"},

    // The console.
    {"help", "The help text of {program} differs from the lab's at line {line}: {?lab_bytes}the lab's reads \"{lab_bytes}\"{/}{?nolab}the lab's text has no such line{/}, the program's {?prog_bytes}\"{prog_bytes}\"{/}{?noprog}has none{/}.",
     "Le texte d'aide de {program} diff\xE8re de celui du TP \xE0 la ligne {line} : {?lab_bytes}celui du TP dit \"{lab_bytes}\"{/}{?nolab}celui du TP n'a pas cette ligne{/}, celui du programme {?prog_bytes}\"{prog_bytes}\"{/}{?noprog}n'en a pas{/}."},
    {"help.writes", "{program} should write its help text one line at a time, each line with its newline in one write: {?lab}line {line}, \"{text_bytes}\", is {lab} bytes with its newline{/}{?prog}, the program wrote {prog} bytes at that point{/}{?noprog}, the program wrote nothing more{/}{?nolab}, the program went on writing ({prog} bytes) after the text's end{/}.",
     "{program} doit \xE9" "crire son texte d'aide ligne par ligne, chaque ligne avec son retour en une seule \xE9" "criture : {?lab}la ligne {line}, \"{text_bytes}\", fait {lab} octets avec son retour{/}{?prog}, le programme a \xE9" "crit {prog} octets \xE0 cet endroit{/}{?noprog}, le programme n'a plus rien \xE9" "crit{/}{?nolab}, le programme a continu\xE9 d'\xE9" "crire ({prog} octets) apr\xE8s la fin du texte{/}."},
    {"exit", "With {case}, {program} should {?message_bytes}print \"{message_bytes}\" and {/}end with status {lab}; it ended with status {prog}{?printed_bytes}, after printing \"{printed_bytes}\"{/}.",
     "Avec {case}, {program} doit {?message_bytes}afficher \"{message_bytes}\" et {/}finir avec le statut {lab} ; il a fini avec le statut {prog}{?printed_bytes}, apr\xE8s avoir affich\xE9 \"{printed_bytes}\"{/}."},

    // Pictures.
    {"picture", "The picture {file}{?face} on face {face}{/} of {program} {diagnosis}",
     "L'image {file}{?face} sur la face {face}{/} de {program} {diagnosis}"},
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

    // Any other check.
    {"check.values", "{behaviour}{?where} ({where}){/}: {?name}{name}: {/}the program gives {prog_bytes}, the lab asks for {?relation}{relation} {/}{lab_bytes}{?note} ({note_bytes}){/}.",
     "{behaviour}{?where} ({where}){/} : {?name}{name} : {/}le programme donne {prog_bytes}, le TP demande {?relation}{relation} {/}{lab_bytes}{?note} ({note_bytes}){/}."},
    {"cmp.eq", "", ""},
    {"cmp.ne", "anything but", "autre chose que"},
    {"cmp.lt", "less than", "moins de"},
    {"cmp.le", "at most", "au plus"},
    {"cmp.gt", "more than", "plus de"},
    {"cmp.ge", "at least", "au moins"},
    {"check.text", "{behaviour}{?where} ({where}){/}: the program's text differs from the lab's at line {line}: {?lab_bytes}the lab's reads \"{lab_bytes}\"{/}{?nolab}the lab's text has no such line{/}, the program's {?prog_bytes}\"{prog_bytes}\"{/}{?noprog}has none{/}.",
     "{behaviour}{?where} ({where}){/} : le texte du programme diff\xE8re de celui du TP \xE0 la ligne {line} : {?lab_bytes}celui du TP dit \"{lab_bytes}\"{/}{?nolab}celui du TP n'a pas cette ligne{/}, celui du programme {?prog_bytes}\"{prog_bytes}\"{/}{?noprog}n'en a pas{/}."},
    {"check.note", "{behaviour}{?where} ({where}){/}: {note_bytes}", "{behaviour}{?where} ({where}){/} : {note_bytes}"},
    {"check.plain", "{behaviour}{?where} ({where}){/}: a check failed; the details are folded below.",
     "{behaviour}{?where} ({where}){/} : une v\xE9rification a \xE9" "chou\xE9 ; le d\xE9tail est repli\xE9 plus bas."},
};

// Gives the lookup from identifier to entry that Known and Say share. The map stores pointers into
// the table, which lives as long as the program, so the texts are not copied.
const std::map<std::string, const Entry*>& Index()
{
    // Built on the first call and kept until the program ends; the language guarantees that a
    // local static is initialised once, even if several threads arrive together. The initialiser
    // is a lambda so that the map can be filled in a loop and still be const.
    static const std::map<std::string, const Entry*> index = [] {
        std::map<std::string, const Entry*> m;
        // The loop variable has to be a reference: with a copy, &e would point to a local that is
        // gone after each turn. If an identifier stood twice in the table, the later entry would
        // replace the earlier one without a message.
        for (const Entry& e : table)
            m[e.id] = &e;
        return m;
    }();
    return index;
}

// Turns a Latin-1 text of the table into UTF-8. Latin-1 byte values equal the first 256 Unicode
// code points, so arithmetic on the byte is enough and no conversion table or locale is involved.
// The argument must be a null-terminated string, not a null pointer.
std::string Latin1(const char* s)
{
    std::string r;
    for (; *s; s++) {
        // Where plain char is signed, bytes from 0x80 up are negative and would pass the c < 0x80
        // test below; the unsigned copy keeps them between 128 and 255.
        const unsigned char c = *s;
        if (c < 0x80) {
            r += static_cast<char>(c);
        } else {
            // A code point from 0x80 to 0xFF takes two bytes in UTF-8: the lead byte carries the
            // top two bits, the next one the low six. For 0xE9, 0xE9 >> 6 is 3, giving 0xC3, and
            // 0xE9 & 0x3F is 0x29, giving 0xA9. For 0xB0 the pair is 0xC2 0xB0.
            r += static_cast<char>(0xC0 | (c >> 6));
            r += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return r;
}

// Linear search through the caller's name and value pairs; when a name is given twice, the first
// pair wins.
std::string Find(const Values& v, const std::string& key)
{
    for (const auto& [k, x] : v)
        if (k == key)
            return x;
    // An absent name and a name with an empty value look the same to the caller. Say relies on
    // this: both hide a {?name} segment and both make {name} insert nothing.
    return "";
}

// Tells from a placeholder's name whether its value is raw program text, to be passed through
// Readable. The suffix is thus part of the contract between the table and the callers: renaming
// {text_bytes} to {text} would insert the bytes unconverted.
bool EndsWithBytes(const std::string& key)
{
    // 6 is the length of "_bytes". The size test comes first because size() - 6 is unsigned and
    // would wrap round for a shorter key; being strict, it also asks for at least one character
    // before the suffix. For "text_bytes", 10 characters, the comparison starts at position 4.
    return key.size() > 6 && key.compare(key.size() - 6, 6, "_bytes") == 0;
}

}  // namespace

// Reads a language name by its first two letters, so "fr", "fr_FR.UTF-8" and "french" all give
// French. The comparison is case-sensitive.
Lang Parse(const std::string& name)
{
    // rfind with position 0 can match at the start of the string and nowhere else, which makes it
    // a prefix test that does not scan the rest.
    if (name.rfind("fr", 0) == 0)
        return Lang::Fr;
    if (name.rfind("en", 0) == 0)
        return Lang::En;
    // Anything else, the empty string and "FR" included, is not an error: the environment decides,
    // as it does when no language was asked for.
    return FromEnvironment();
}

// Picks the language from the locale variables directly, without needing setlocale to have
// succeeded: a French setting counts even when that locale is not installed on the machine.
Lang FromEnvironment()
{
    // The order is the usual precedence of the locale variables for messages, and the first one
    // that is set settles the matter. With LC_ALL=C and LANG=fr_FR.UTF-8 the answer is English,
    // because LANG is not reached.
    for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* s = std::getenv(v);
        // A variable set to the empty string counts as unset, so the search goes on to the next
        // one. getenv returns a null pointer for an absent variable, hence the null test before
        // the dereference.
        if (s != nullptr && *s != 0)
            return std::strncmp(s, "fr", 2) == 0 ? Lang::Fr : Lang::En;
    }
    // None of the three variables has a value.
    return Lang::En;
}

// Makes bytes printed by a program fit for a UTF-8 report: printable ASCII, newlines and tabs
// stay, upper Latin-1 letters are encoded, and the rest becomes a visible \xNN. Each byte is read
// on its own as Latin-1, so the input must not have been converted to UTF-8 before. A backslash is
// not escaped, so the result is meant for reading and cannot be turned back into the bytes.
std::string Readable(const std::string& bytes)
{
    std::string r;
    // An escape is four characters, such as \x1B, plus the terminating null, so eight bytes are
    // enough for every byte value.
    char b[8];
    // Iterating over the string rather than up to a null keeps what follows a zero byte, which
    // itself shows as \x00.
    for (const char ch : bytes) {
        const unsigned char c = ch;
        // The upper bound leaves out 0x7F, the delete character, which falls through to the
        // escape. A carriage return is not among the exceptions either, so a line ended the
        // Windows way shows \x0D before its newline.
        if (c == '\n' || c == '\t' || (c >= 0x20 && c < 0x7F)) {
            r += ch;
        } else if (c >= 0xA0) {
            // Latin-1 characters start at 0xA0; 0x80 to 0x9F are control codes and go to the
            // escape below. The two bytes are computed as in Latin1: 0xE9 becomes 0xC3 0xA9.
            r += static_cast<char>(0xC0 | (c >> 6));
            r += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // Reached by control characters, 0x7F and 0x80 to 0x9F. %02X pads to two digits, so
            // byte 7 reads \x07. c is unsigned, which keeps 0x9B from being sign-extended into a
            // longer number.
            std::snprintf(b, sizeof b, "\\x%02X", c);
            r += b;
        }
    }
    return r;
}

// Lets a caller tell a real message from an unknown identifier before calling Say, whose result
// alone does not show the difference. The --say option uses it to report an error, and Say itself
// to recognise "@" words.
bool Known(const std::string& id)
{
    return Index().count(id) != 0;
}

// Builds a message in one pass from left to right over the template, with a stack for the open
// segments. For "run.crash" with program "exo7", signal "SIGSEGV" and no value for before, the
// English text starts "exo7 crashed (SIGSEGV); " since the segment between {?before} and {/} is
// dropped. There is no "else" in the templates: alternatives are two segments, such as
// {?lab_bytes} and {?nolab}, and the caller gives a value for the one it wants.
std::string Say(const std::string& id, const Values& values, Lang lang)
{
    const auto e = Index().find(id);
    // An unknown identifier comes back as its own text, so a missing entry shows up in the output
    // instead of stopping the report.
    if (e == Index().end())
        return id;
    // The template is converted before any value goes in, so values that are already UTF-8 are not
    // encoded a second time. Searching for braces byte by byte still works afterwards, because
    // each byte of a multi-byte UTF-8 character is 0x80 or more.
    const std::string t = Latin1(lang == Lang::Fr ? e->second->fr : e->second->en);
    std::string r;
    std::vector<bool> shown;  // one per open {?name} segment
    // Looking at the innermost segment is enough, because a segment opened inside a hidden one is
    // itself pushed as hidden. With no segment open, everything shows.
    auto Showing = [&] { return shown.empty() || shown.back(); };
    // No step in the loop header: plain characters advance by one, placeholders jump past their
    // closing brace.
    for (size_t i = 0; i < t.size();) {
        if (t[i] != '{') {
            // Hidden text is skipped, but still scanned, so that the {/} ending the segment is
            // found.
            if (Showing())
                r += t[i];
            i++;
            continue;
        }
        // A placeholder runs to the nearest closing brace, so placeholders cannot be nested in one
        // another; only segments can.
        const size_t end = t.find('}', i);
        if (end == std::string::npos) {
            // Without a closing brace the rest of the template is plain text. The break is needed
            // because i has not moved and the loop would meet the same brace again.
            r += t.substr(i);
            break;
        }
        const std::string key = t.substr(i + 1, end - i - 1);
        // Advanced before the key is handled, so every branch below leaves i on the first
        // character after the placeholder.
        i = end + 1;
        if (key == "/") {
            // A {/} with no open segment is ignored; calling pop_back on an empty vector would be
            // undefined behaviour.
            if (!shown.empty())
                shown.pop_back();
        } else if (!key.empty() && key[0] == '?') {
            // Pushed even when the surrounding segment is hidden, so that each {/} removes the
            // entry of its own {?name}. The value is tested as given, before any "@" lookup or
            // conversion: "0" counts as present and shows the segment.
            shown.push_back(Showing() && !Find(values, key.substr(1)).empty());
        } else if (Showing()) {
            // {Name}: the value of `name`, its first letter a capital, to begin a sentence.
            const bool capital = key[0] >= 'A' && key[0] <= 'Z';
            // Values are passed under lower-case names, so {Program} looks up "program" and {Cube}
            // looks up "cube". Just the first letter is changed.
            const std::string name = capital ? static_cast<char>(key[0] - 'A' + 'a') + key.substr(1) : key;
            // A value the caller did not give is empty here, so its placeholder vanishes from the
            // sentence without a trace.
            const std::string v = Find(values, name);
            std::string said;
            // "@" followed by an identifier of the table stands for that entry in the language of
            // the message, which lets callers pass words without knowing the language. If the
            // identifier is not in the table, the value remains ordinary text, "@" included.
            const bool word = v.size() > 1 && v[0] == '@' && Known(v.substr(1));
            // The nested lookup passes no values, so it cannot meet another "@" word and the
            // recursion stops after one level. With cube given as "@cube.b", {Cube} yields "Cube
            // B" in English and "Le cube B" in French, once the capital below is applied.
            if (word)
                said = Word(v.substr(1), lang);  // a word of the table, e.g. "@cube.b"
            else
                said = EndsWithBytes(name) ? Readable(v) : v;
            // Only the table's words: a program's name ("exo7") keeps its letters.
            if (capital && word && !said.empty() && said[0] >= 'a' && said[0] <= 'z')
                said[0] = static_cast<char>(said[0] - 'a' + 'A');
            // The value goes straight to the result and is not scanned again, so braces in a
            // program's output appear as they are and cannot act as placeholders.
            r += said;
        }
    }
    return r;
}

// For entries that need no values. If the entry does have placeholders, they come out empty and
// its {?name} segments are dropped; an unknown identifier is returned unchanged, as by Say.
std::string Word(const std::string& id, Lang lang)
{
    return Say(id, {}, lang);
}

// Translates the name a test gives to the behaviour it checks, for example "depth test" to "test
// de profondeur" in French. The name must match the table exactly after the "behaviour." prefix.
std::string Behaviour(const std::string& name, Lang lang)
{
    // The table is asked first because Say would answer an unknown identifier with the prefixed
    // form: a behaviour without an entry should read "fog", not "behaviour.fog". A new behaviour
    // therefore shows under its own name in both languages until an entry is added.
    return Known("behaviour." + name) ? Word("behaviour." + name, lang) : name;
}

}  // namespace messages
