# The page context menu's edit items follow WebKit's editing state with a real
# selection and a real clipboard, and the page can be reloaded:
#   - selected text in a field: Cut, Copy and Paste enabled; Copy puts the
#     selection on the clipboard;
#   - an empty field with text on the clipboard: Paste enabled, Cut and Copy
#     not; Paste inserts the clipboard's text;
#   - F5, Ctrl+R and Ctrl+Shift+R reload, and so does the menu's Reload.

cp -r "$here/pages" "$state_dir/pages"
start_loopback_server "$state_dir/pages" "$state_dir"
start_xvfb "$state_dir"
start_host "$build/app/bin/nimbral" --appsrc="http://127.0.0.1:$SERVER_PORT/edit-reload.html"
window=$(wait_for_window "Loads 1" 90) || fail "the page did not load"
xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

# Opens the context menu at (x, y) of the page and waits for its edit items.
context_menu_at() { # x, y, expected title
  xdotool mousemove --window "$window" "$1" "$2" click 3
  expect_window "$3" 20
  sleep 0.5
}

# Selected text in the source field.
xdotool mousemove --window "$window" 100 60 click 1
sleep 0.3
xdotool key ctrl+a
context_menu_at 100 60 "menu Cut=1 Copy=1 Paste=1 Reload=1"
# Undo, Redo and the separator are skipped or disabled: Cut is the first item.
xdotool key Down Down Return
for ((i = 0; i < 30; i++)); do
  [[ $(xclip -o -selection clipboard 2>/dev/null || true) == "selected words" ]] && break
  sleep 0.2
done
[[ $(xclip -o -selection clipboard 2>/dev/null || true) == "selected words" ]] ||
  fail "the menu's Copy did not copy the selection"

# An empty field, text on the clipboard from another program.
printf 'pasted text' | xclip -selection clipboard
sleep 0.3
xdotool mousemove --window "$window" 100 130 click 1
sleep 0.3
context_menu_at 100 130 "menu Cut=0 Copy=0 Paste=1 Reload=1"
# Paste is the only enabled edit item before Select All.
xdotool key Down Return
expect_window "target:pasted text" 20

# The reload keys: each one loads the page again.
xdotool mousemove --window "$window" 300 400 click 1
expected=2
for keys in F5 ctrl+r ctrl+shift+r; do
  xdotool key "$keys"
  expect_window "Loads $expected" 30
  expected=$((expected + 1))
done

# The page's own context menu offers Reload (Back and Forward are disabled).
context_menu_at 300 400 "menu Reload=1"
xdotool key Down Return
expect_window "Loads $expected" 30
