-- Runs the machine to frame ZEN_FRAME, then writes the picture and the RAM
-- (every byte of ZEN_RANGES, "0040-00FF,1800-27FF", into a 64 KB image, zero
-- elsewhere) and leaves. ZEN_PRESS, "PORT|FIELD,...", holds those inputs from the
-- first frame on (":buttons|P1 Button 1", ":joysticks|P2 Down").
local frame_target = tonumber(os.getenv("ZEN_FRAME") or "60")
local ram_file = os.getenv("ZEN_RAM")
local ranges = os.getenv("ZEN_RANGES") or "0040-00FF,0140-01FF,1800-27FF"
local done = false
local presses = {}
for item in (os.getenv("ZEN_PRESS") or ""):gmatch("[^,]+") do presses[#presses + 1] = item end

emu.register_frame_done(function()
    if done then return end
    for _, item in ipairs(presses) do
        local tag, name = item:match("([^|]+)|(.+)")
        manager.machine.ioport.ports[tag].fields[name]:set_value(1)
    end
    local screen = manager.machine.screens[":screen"]
    if screen:frame_number() < frame_target then return end
    done = true
    manager.machine.video:snapshot()
    if ram_file then
        local space = manager.machine.devices[":maincpu"].spaces["program"]
        local bytes = {}
        for i = 0, 65535 do bytes[i] = 0 end
        for first, last in ranges:gmatch("(%x+)-(%x+)") do
            for a = tonumber(first, 16), tonumber(last, 16) do bytes[a] = space:read_u8(a) end
        end
        local out = io.open(ram_file, "wb")
        local chunk = {}
        for i = 0, 65535 do
            chunk[#chunk + 1] = string.char(bytes[i])
            if #chunk == 4096 then out:write(table.concat(chunk)); chunk = {} end
        end
        out:close()
    end
    manager.machine:exit()
end)
