# Sleep and wake on logind (python3-dbusmock's template on a private system
# bus): one delay lock while awake, kept after PrepareForSleep(true) until the
# page calls system.readyToSleep(), and a new one after wake.
source "$here/system-helpers.sh"
start_mock_logind
start_system_page sleep
expect_title "Sleep Ready" 60
expect_sleep_locks 1 "awake"
logind_prepare_for_sleep true
expect_title "Sleep 1[]" 30
sleep 1
expect_sleep_locks 1 "before the page answered"
page_step 1
expect_title "Sleep Acknowledged" 30
expect_sleep_locks 0 "after readyToSleep"
logind_prepare_for_sleep false
expect_title "Sleep 1[] 0[]" 30
expect_sleep_locks 1 "after wake"
