#!/usr/bin/env bash
# Makes a folder of programs for the checker to check, each named as an exercise and made to
# fail one way: plant.sh FOLDER BUILD exoN=KIND ...  (BUILD: the build folder, for the real
# programs some kinds start).
#   real      the project's own program, copied
#   orange    the project's own program, its glColor3d(1, 0, 0) drawn orange by a small
#             library preloaded after the frame grabber: a frame fault and nothing else
#   crash     prints a line, then dies of SIGSEGV
#   hang      prints a line, then waits for ever in a child process
#   garbage   prints control and non-text bytes, then exits with status 0
#   nowindow  prints nothing and exits with status 0
#   blank     a GLUT program with the exercise's window that draws nothing but black
#   exitzero  the project's own program, ending with status 0 where it should end with 1
#             (after a bad picture), by a small library preloaded after the frame grabber
#   walkback  the program already in the folder (or the project's own), its z and s keys
#             swapped by a small library preloaded after the frame grabber: the eye walks
#             backwards
#   quits     the program already in the folder (or the project's own), ending with status 2
#             when the d key is pressed, by a small library preloaded after the frame grabber
#   rotatef   the program already in the folder (or the project's own), each glRotated it
#             calls made a glRotatef by a small library preloaded before the frame grabber, so
#             that the grabber logs the call of the other name
set -euo pipefail
source "$(dirname -- "${BASH_SOURCE[0]}")/../../scripts/lib.sh"  # the list of exercises
[ $# -ge 3 ] || { echo "usage: plant.sh FOLDER BUILD exoN=KIND ..." >&2; exit 2; }
dir=$1
build=$2
shift 2
mkdir -p "$dir"
chmod 755 "$dir"

for plant in "$@"; do
  exo=${plant%%=*}
  kind=${plant#*=}
  IsExercise "$exo" || { echo "plant.sh: no exercise '$exo'" >&2; exit 2; }
  program=$dir/$exo
  case "$kind" in
    real)
      cp "$build/$exo/$exo" "$program" ;;
    orange)
      cat >"$dir/orange.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
void glColor3d(double r, double g, double b)
{
    static void (*real)(double, double, double);
    if (!real)
        real = (void (*)(double, double, double))dlsym(RTLD_NEXT, "glColor3d");
    if (r == 1 && g == 0 && b == 0)
        g = 0.6;
    real(r, g, b);
}
C
      cc -shared -fPIC -O2 -o "$dir/liborange.so" "$dir/orange.c" -ldl
      # A copy: the sandbox shows a program its own folder, not the build.
      cp "$build/$exo/$exo" "$dir/$exo-real"
      cat >"$program" <<SH
#!/bin/sh
LD_PRELOAD="\${LD_PRELOAD:+\$LD_PRELOAD:}$dir/liborange.so" exec "$dir/$exo-real" "\$@"
SH
      ;;
    exitzero)
      cat >"$dir/exitzero.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
void exit(int status)
{
    static void (*real)(int);
    if (!real)
        real = (void (*)(int))dlsym(RTLD_NEXT, "exit");
    fflush(NULL);
    real(status == 1 ? 0 : status);
    for (;;)
        ;
}
C
      cc -shared -fPIC -O2 -o "$dir/libexitzero.so" "$dir/exitzero.c" -ldl
      cp "$build/$exo/$exo" "$dir/$exo-real"
      cat >"$program" <<SH
#!/bin/sh
LD_PRELOAD="\${LD_PRELOAD:+\$LD_PRELOAD:}$dir/libexitzero.so" exec "$dir/$exo-real" "\$@"
SH
      ;;
    walkback|quits|rotatef)
      # The program wrapped: the one planted before, or the project's own.
      if [ -e "$program" ]; then mv "$program" "$dir/$exo-inner"; else cp "$build/$exo/$exo" "$dir/$exo-inner"; fi
      if [ "$kind" = walkback ] || [ "$kind" = quits ]; then
        # The program's keyboard callback, behind one that changes what a key does.
        if [ "$kind" = walkback ]; then
          keys="program(key == 'z' ? 's' : key == 's' ? 'z' : key, x, y);"
        else
          keys="if (key == 'd') exit(2); program(key, x, y);"
        fi
        cat >"$dir/$kind.c" <<C
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
static void (*program)(unsigned char, int, int);
static void Keys(unsigned char key, int x, int y)
{
    $keys
}
void glutKeyboardFunc(void (*f)(unsigned char, int, int))
{
    static void (*real)(void (*)(unsigned char, int, int));
    if (!real)
        real = (void (*)(void (*)(unsigned char, int, int)))dlsym(RTLD_NEXT, "glutKeyboardFunc");
    program = f;
    real(f ? Keys : 0);
}
C
        preload="\${LD_PRELOAD:+\$LD_PRELOAD:}$dir/lib$kind.so"
      else
        cat >"$dir/rotatef.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
void glRotated(double a, double x, double y, double z)
{
    static void (*f)(float, float, float, float);
    if (!f)
        f = (void (*)(float, float, float, float))dlsym(RTLD_DEFAULT, "glRotatef");
    f((float)a, (float)x, (float)y, (float)z);
}
C
        preload="$dir/librotatef.so\${LD_PRELOAD:+:\$LD_PRELOAD}"
      fi
      cc -shared -fPIC -O2 -o "$dir/lib$kind.so" "$dir/$kind.c" -ldl
      cat >"$program" <<SH
#!/bin/sh
LD_PRELOAD="$preload" exec "$dir/$exo-inner" "\$@"
SH
      ;;
    crash)
      printf '#!/bin/sh\necho "Segmentation ahead"\nkill -SEGV $$\n' >"$program" ;;
    hang)
      printf '#!/bin/sh\necho "waiting for ever"\nsleep 100000\n' >"$program" ;;
    garbage)
      printf '#!/bin/sh\nprintf "\\001\\377 gar\\tbage \\033[31m\\n"\nexit 0\n' >"$program" ;;
    nowindow)
      printf '#!/bin/sh\nexit 0\n' >"$program" ;;
    blank)
      cat >"$dir/$exo.c" <<C
#include <GL/glut.h>
static void Draw(void)
{
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
    glutPostRedisplay();
}
int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(640, 480);
    glutInitWindowPosition(200, 200);
    glutCreateWindow("GX42 TP2 - Introduction \\xE0 OpenGL - Exo ${exo#exo}");
    glutDisplayFunc(Draw);
    glutMainLoop();
    return 0;
}
C
      cc -O2 -o "$program" "$dir/$exo.c" -lglut -lGL ;;
    *)
      echo "plant.sh: no kind '$kind'" >&2; exit 2 ;;
  esac
  chmod 755 "$program"
done
