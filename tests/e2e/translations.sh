#!/usr/bin/env bash
# The real program in German, as a German user's desktop starts it (LANGUAGE=de), read by what a
# screen reader finds over AT-SPI: the main window and every dialog named and labelled in German,
# from the catalog beside the program, in the German layout (the Key... button wider); and
# hushpad-cli, started from the same desktop, says its errors in German.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
e2e_session_bus "$@"
[ -x "$HUSHPAD" ] || fail "the program is not built: $HUSHPAD"
use_atspi
export LC_ALL=C.UTF-8 LANGUAGE=de

work=$(mktemp -d "$XDG_RUNTIME_DIR/translations.XXXXXX")

# First start: Quick Help over the main window.
"$HUSHPAD" >"$work/hushpad.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
wid=$(wait_for_main_window) || fail "the main window did not appear: $(cat "$work/hushpad.log")"
expect_tree 'Hushpad!' <<'TREE'
frame: Hushpad!
  panel: 
  panel: 
  push button: Beenden
  push button: Über
  push button: Verschlüsseln!
  push button: Entschlüsseln!
  push button: Einfügen
  push button: Kopieren
  check box: Zeilenumbruch
  push button: Kurzhilfe
  check box: Auto-Einfügen
  check box: Auto-Kopieren
  push button: Schlüssel...
  check box: Im Infobereich
  push button: Leeren
  text: Text
TREE
expect_tree 'Kurzhilfe' <<'TREE'
dialog: Kurzhilfe
  push button: OK
  check box: Beim Start zeigen
  label: Dieses Programm ist ganz einfach.  Schneiden Sie den Text, den Sie verschlüsseln möchten, in seinem Programm aus oder kopieren Sie ihn, drücken Sie »Verschlüsseln!«, und der Text wird verschlüsselt.  Gehen Sie dann zurück in Ihr Programm und FÜGEN Sie den verschlüsselten Text dort EIN.
  label: Der Text wird mit einer Ersetzung nach einem Schlüssel verwürfelt.  Das hält neugierige Blicke fern, ist aber keine starke Verschlüsselung: Vertrauen Sie ihr keine echten Geheimnisse an.  Sie und alle, die Ihre Nachrichten lesen sollen, sollten einen eigenen SCHLÜSSEL verwenden.  Eine Nachricht lässt sich nur mit demselben Schlüssel entschlüsseln, mit dem sie verschlüsselt wurde.
  label: Kreuzen Sie »Im Infobereich« an, um ein kleines Symbol in den Infobereich der Leiste zu legen (neben der Uhr).  Mit einem Rechtsklick auf das Symbol verschlüsseln oder entschlüsseln Sie die Zwischenablage schnell, ohne das Hauptfenster zu brauchen.  Ein Linksklick blendet das Fenster aus, ein Doppelklick zeigt es wieder.
TREE
help=$(wait_for_window '^Kurzhilfe$') || fail "no Quick Help in German"
wait_until has_focus "$help" || fail "Quick Help did not get the focus"
xdotool key --clearmodifiers Escape
wait_until no_visible_window '^Kurzhilfe$' || fail "Escape did not close Quick Help"

# Schlüssel...: in the German layout at 236,136, 38 x 20.
wait_until has_focus "$wid" || fail "the main window did not get the focus back"
click "$wid" 255 146
help=$(wait_for_window '^Wozu ein SCHLÜSSEL\?\?$') || fail "Schlüssel... did not show the key help"
expect_tree 'Wozu ein SCHLÜSSEL??' <<'TREE'
dialog: Wozu ein SCHLÜSSEL??
  push button: OK
  check box: Beim Schlüsseländern zeigen
  label: Mit diesem SCHLÜSSEL verschlüsselt das Programm den Text.  Er ist eine Art Passwort.  Ein mit einem bestimmten Schlüssel verschlüsselter Text braucht GENAU DENSELBEN SCHLÜSSEL, um richtig entschlüsselt zu werden.  Wenn Sie den verschlüsselten Text über das Internet schicken, schicken Sie den Schlüssel besser nicht mit.  Drücken Sie in »Schlüssel ändern« auf »Erzeugen« für einen Schlüssel aus Zufallswörtern, oder nehmen Sie einen langen Satz aus zufälligen Wörtern, und geben Sie ihn der anderen Seite auf einem anderen Weg.  Sie beide müssen ihn vor allen anderen geheim halten.
  label: Bitte beachten Sie: Ein gültiger Schlüssel muss mehr als 1 Zeichen lang und sollte kürzer als ein paar Absätze sein.  Der vorgegebene Schlüssel kommt mit jeder Kopie von Hushpad, also kann jeder, der Hushpad hat, damit verwürfelten Text lesen.
  label: Oder teilen Sie gar keinen Schlüssel: Drücken Sie in »Schlüssel ändern« auf »Empfänger...«, fügen Sie die öffentlichen Schlüssel hinzu, die Ihre Freunde Ihnen schicken, schicken Sie ihnen Ihren, und versiegeln Sie stattdessen für diese Personen.  Nur sie können öffnen, was Sie versiegeln, jede mit ihrem eigenen geheimen Schlüssel.
TREE
wait_until has_focus "$help" || fail "the key help did not get the focus"
xdotool key --clearmodifiers Return
editor=$(wait_for_window '^Schlüssel ändern$') || fail "the key help's OK did not open the key editor"
expect_tree 'Schlüssel ändern' <<'TREE'
dialog: Schlüssel ändern
  push button: OK
  push button: Abbrechen
  text: Schlüssel
  push button: Kopieren
  push button: Einfügen
  push button: Was ist das?
  check box: Diesen Schlüssel im Schlüsselbund speichern
  check box: Mit dem Schlüssel als Passphrase versiegeln (age-Format)
  label: 
  push button: Erzeugen
  push button: Empfänger...
TREE
wait_until has_focus "$editor" || fail "the key editor did not get the focus"
click "$editor" 34 225
recipients=$(wait_for_window '^Empfänger$') || fail "Empfänger... did not open the dialog"
expect_tree 'Empfänger' <<'TREE'
dialog: Empfänger
  label: Personen, für die Sie versiegeln:
  list: Personen, für die Sie versiegeln:
  push button: Hinzufügen...
  push button: Entfernen
  check box: Für diese Personen versiegeln statt mit dem Schlüssel
  label: »Verschlüsseln!« versiegelt dann für alle in der Liste und für Ihren eigenen Schlüssel, solange in »Schlüssel ändern« »Mit dem Schlüssel als Passphrase versiegeln (age-Format)« angekreuzt ist.
  label: Ihr eigener öffentlicher Schlüssel, für den andere versiegeln:
  text: Ihr eigener öffentlicher Schlüssel, für den andere versiegeln:
  label: Sie haben noch keinen eigenen Schlüssel.  »Erstellen« erzeugt einen, »Importieren« übernimmt den, den Sie haben (AGE-SECRET-KEY-1…).
  push button: Kopieren
  push button: Erstellen
  push button: Importieren...
  push button: Schließen
TREE
wait_until has_focus "$recipients" || fail "Empfänger did not get the focus"
xdotool key --clearmodifiers Escape
wait_until no_visible_window '^Empfänger$' || fail "Escape did not close Empfänger"
wait_until has_focus "$editor" || fail "the key editor did not get the focus back"
xdotool key --clearmodifiers Escape
wait_until no_visible_window '^Schlüssel ändern$' || fail "Escape did not close the key editor"

wait_until has_focus "$wid" || fail "the main window did not get the focus back"
click "$wid" 142 196
about=$(wait_for_window '^Über Hushpad!$') || fail "Über did not open"
expect_tree 'Über Hushpad!' <<TREE
dialog: Über Hushpad!
  image: 
  label: Hushpad! Version $HUSHPAD_VERSION
  push button: Ich stimme zu
  push button:  Ich lehne ab
  label: Hushpad wird bereitgestellt, wie es ist, ohne jede Gewährleistung.
  label: Sie dürfen Hushpad kostenlos benutzen, kopieren, ändern und weitergeben, unter der MIT-Lizenz.  Legen Sie jeder Kopie den Urheberrechtsvermerk und die Datei LICENSE bei.
  push button: HIER KLICKEN!  hushpad.example/  HIER KLICKEN!
  label: Besuchen Sie uns im Web!!!!!
TREE
wait_until has_focus "$about" || fail "Über did not get the focus"
xdotool key --clearmodifiers Escape
wait_until no_visible_window '^Über Hushpad!$' || fail "Escape did not close Über"
wait_until has_focus "$wid" || fail "the main window did not get the focus back"
close_hushpad Escape

status=0
said=$("$HUSHPAD_CLI" encrypt --key-file "$work/no such file" </dev/null 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "hushpad-cli ended with $status for a key file that is not there"
[ "$said" = "hushpad-cli: die Schlüsseldatei »$work/no such file« kann nicht gelesen werden: Datei oder Verzeichnis nicht gefunden" ] ||
    [ "$said" = "hushpad-cli: die Schlüsseldatei »$work/no such file« kann nicht gelesen werden: No such file or directory" ] ||
    fail "hushpad-cli says, in German: $said"
