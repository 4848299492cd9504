# Written by norvala-make-ksy (tools/ksy_writer.cpp) from the decoder's own
# tables; after changing them, run `build/tools/norvala-make-ksy kaitai/norvala1.ksy`.
# A test compares this file with what the program writes.
meta:
  id: norvala1
  title: Norvala-1 downlink frame, as norvala-decode reads it
  file-extension: kss-frame
  endian: le
  bit-endian: be
doc: |
  One de-escaped KISS frame of a Norvala-1 log (.kss), from its KISS command
  byte on. Offsets count from 0 here; norvala-decode's own tables count frame
  positions from 1 (offset 25 is their position 26).

  A frame whose command byte is 9 is a time stamp: it sets the time of the
  frames after it and holds no packet. Any other frame is a data frame: an
  AX.25 header, the frame and command identifiers, and the packet they name
  (packet_kind). In norvala-decode's JSON Lines (--jsonl) an EPS packet gives
  two records, eps and com, both with the frame's number; COM and COM-2
  packets give a com record, CDHS a cdhs record, ADCS-A and ADCS-B an adcs
  record, a camera chunk a cam record and a telemetry request a request
  record. A record's frame number counts the data frames of its log from 1.

  Each value of a record's channels object is the instance named by its
  identifier: the name lower-cased, each run of characters other than a-z and
  0-9 made one underscore, none at either end ("SPB / MPPT Bus Voltage [V]"
  is spb_mppt_bus_voltage_v; norvala-decode --channels prints it in the
  column field). Every packet type that yields a value has it under that
  name, computed as norvala-decode computes it; a value the packet does not
  carry is 0, as in norvala-decode.

  Short frames: norvala-decode decodes each frame in a 512-byte buffer that it
  never clears, so a reading past the end of a short frame gets the bytes an
  earlier frame left there. Here a frame too short for its packet raises an
  end-of-stream error instead. norvala-decode leaves a frame's last byte out of
  its payload: it takes a frame for a housekeeping packet only when the
  payload holds all eight identifier bytes (packet_kind does the same), and it
  names a telemetry request's identifiers only as far as the payload reaches
  (as frame_id and cmd do).

  Where each value lies:

  :field dest_callsign: ax25.dest.callsign
  :field dest_ssid: ax25.dest.ssid
  :field src_callsign: ax25.src.callsign
  :field src_ssid: ax25.src.ssid
  :field control: ax25.control
  :field pid: ax25.pid
  :field obc_time: body.obc_time
  :field spb_mppt_bus_voltage_v: body.spb_mppt_bus_voltage_v
  :field spb_mppt_mpb_1119_v: body.spb_mppt_mpb_1119_v
  :field spb_mppt_mpb_1230_v: body.spb_mppt_mpb_1230_v
  :field power_3v3_a_out_v: body.power_3v3_a_out_v
  :field power_3v3_a_curr_ma: body.power_3v3_a_curr_ma
  :field power_3v3_b_curr_ma: body.power_3v3_b_curr_ma
  :field power_5v_out_v: body.power_5v_out_v
  :field power_5v_a_curr_ma: body.power_5v_a_curr_ma
  :field power_5v_b_curr_ma: body.power_5v_b_curr_ma
  :field power_12v_out_v: body.power_12v_out_v
  :field power_12v_a_curr_ma: body.power_12v_a_curr_ma
  :field power_12v_b_curr_ma: body.power_12v_b_curr_ma
  :field spb_mppt_spb_out_v: body.spb_mppt_spb_out_v
  :field spb_mppt_spb_a_curr_ma: body.spb_mppt_spb_a_curr_ma
  :field spb_mppt_spb_b_curr_ma: body.spb_mppt_spb_b_curr_ma
  :field power_batt_a_volt_v: body.power_batt_a_volt_v
  :field power_bp_a_fb_curr_ma: body.power_bp_a_fb_curr_ma
  :field power_bp_a_tb_curr_ma: body.power_bp_a_tb_curr_ma
  :field power_batt_a_temp_c: body.power_batt_a_temp_c
  :field power_batt_b_volt_v: body.power_batt_b_volt_v
  :field power_bp_b_fb_curr_ma: body.power_bp_b_fb_curr_ma
  :field power_bp_b_tb_curr_ma: body.power_bp_b_tb_curr_ma
  :field power_batt_b_temp_c: body.power_batt_b_temp_c
  :field spb_mppt_mppt_a_curr_ma: body.spb_mppt_mppt_a_curr_ma
  :field spb_mppt_mppt_b_curr_ma: body.spb_mppt_mppt_b_curr_ma
  :field spb_mppt_mppt_c_curr_ma: body.spb_mppt_mppt_c_curr_ma
  :field eps_adcurr_5v_v: body.eps_adcurr_5v_v
  :field eps_adcurr_curr_ma: body.eps_adcurr_curr_ma
  :field eps_com_3v3_v_ch_29: body.eps_com_3v3_v_ch_29
  :field eps_cam_3v3_curr_ma: body.eps_cam_3v3_curr_ma
  :field eps_cdhs_a_3v3_v: body.eps_cdhs_a_3v3_v
  :field eps_cdhs_a_curr_ma: body.eps_cdhs_a_curr_ma
  :field eps_cdhs_b_3v3_v: body.eps_cdhs_b_3v3_v
  :field eps_cdhs_b_curr_ma: body.eps_cdhs_b_curr_ma
  :field eps_cdhs_bsw_3_v: body.eps_cdhs_bsw_3_v
  :field eps_cdhs_bsw_c_ma: body.eps_cdhs_bsw_c_ma
  :field eps_com_3v3_v_ch_37: body.eps_com_3v3_v_ch_37
  :field eps_com_curr_ma: body.eps_com_curr_ma
  :field eps_com_5v_v: body.eps_com_5v_v
  :field eps_com_5_curr_ma: body.eps_com_5_curr_ma
  :field eps_pl_3v3_v: body.eps_pl_3v3_v
  :field eps_pl_3v3_curr_ma: body.eps_pl_3v3_curr_ma
  :field eps_pl_5v_v: body.eps_pl_5v_v
  :field eps_pl_5v_curr_ma: body.eps_pl_5v_curr_ma
  :field eps_pl_12v_curr_ma: body.eps_pl_12v_curr_ma
  :field spb_mppt_coil_a_curr_ma: body.spb_mppt_coil_a_curr_ma
  :field spb_mppt_coil_b_curr_ma: body.spb_mppt_coil_b_curr_ma
  :field spb_mppt_coil_c_curr_ma: body.spb_mppt_coil_c_curr_ma
  :field spb_mppt_xa_reg_batt: body.spb_mppt_xa_reg_batt
  :field spb_mppt_xa_ctls: body.spb_mppt_xa_ctls
  :field com_hk_bootcount: body.com_hk_bootcount
  :field com_hk_power_fwd_mw: body.com_hk_power_fwd_mw
  :field com_hk_power_refl_mw: body.com_hk_power_refl_mw
  :field com_hk_rssi: body.com_hk_rssi
  :field com_hk_com_temp_c: body.com_hk_com_temp_c
  :field com_hk_pkts_to_gs: body.com_hk_pkts_to_gs
  :field com_hk_pkts_from_gs: body.com_hk_pkts_from_gs
  :field com_hk_pkts_dropped: body.com_hk_pkts_dropped
  :field cdhs_hk_timestamp: body.cdhs_hk_timestamp
  :field cdhs_hk_firmware_version: body.cdhs_hk_firmware_version
  :field cdhs_hk_number_of_resets: body.cdhs_hk_number_of_resets
  :field cdhs_hk_number_of_errors: body.cdhs_hk_number_of_errors
  :field cdhs_hk_heap_free: body.cdhs_hk_heap_free
  :field cdhs_hk_number_of_commands_handled: body.cdhs_hk_number_of_commands_handled
  :field cdhs_hk_number_of_internal_comm_packets_received: body.cdhs_hk_number_of_internal_comm_packets_received
  :field power_fwd_c: body.power_fwd_c
  :field ext_rtc_temp_c: body.ext_rtc_temp_c
  :field cdhs_hk_number_of_successful_transactions_on_spi1: body.cdhs_hk_number_of_successful_transactions_on_spi1
  :field cdhs_hk_number_of_successful_transactions_on_spi2: body.cdhs_hk_number_of_successful_transactions_on_spi2
  :field cdhs_hk_number_of_successful_transactions_on_spi3: body.cdhs_hk_number_of_successful_transactions_on_spi3
  :field cdhs_hk_number_of_failed_transactions_on_spi1: body.cdhs_hk_number_of_failed_transactions_on_spi1
  :field cdhs_hk_number_of_failed_transactions_on_spi2: body.cdhs_hk_number_of_failed_transactions_on_spi2
  :field cdhs_hk_number_of_failed_transactions_on_spi3: body.cdhs_hk_number_of_failed_transactions_on_spi3
  :field cdhs_hk_number_of_successful_transactions_on_i2c1: body.cdhs_hk_number_of_successful_transactions_on_i2c1
  :field cdhs_hk_number_of_successful_transactions_on_i2c2: body.cdhs_hk_number_of_successful_transactions_on_i2c2
  :field cdhs_hk_number_of_failed_transactions_on_i2c1: body.cdhs_hk_number_of_failed_transactions_on_i2c1
  :field cdhs_hk_number_of_failed_transactions_on_i2c2: body.cdhs_hk_number_of_failed_transactions_on_i2c2
  :field adcs_temps_temp_1: body.adcs_temps_temp_1
  :field adcs_temps_temp_2: body.adcs_temps_temp_2
  :field gyro_0_x_axis_s: body.gyro_0_x_axis_s
  :field gyro_0_y_axis_s: body.gyro_0_y_axis_s
  :field gyro_0_z_axis_s: body.gyro_0_z_axis_s
  :field gyro_1_x_axis_s: body.gyro_1_x_axis_s
  :field gyro_1_y_axis_s: body.gyro_1_y_axis_s
  :field gyro_1_z_axis_s: body.gyro_1_z_axis_s
  :field gyro_2_x_axis_s: body.gyro_2_x_axis_s
  :field gyro_2_y_axis_s: body.gyro_2_y_axis_s
  :field gyro_2_z_axis_s: body.gyro_2_z_axis_s
  :field gyro_3_x_axis_s: body.gyro_3_x_axis_s
  :field gyro_3_y_axis_s: body.gyro_3_y_axis_s
  :field gyro_3_z_axis_s: body.gyro_3_z_axis_s
  :field magn_0_x_axis: body.magn_0_x_axis
  :field magn_0_y_axis: body.magn_0_y_axis
  :field magn_0_z_axis: body.magn_0_z_axis
  :field magn_1_x_axis: body.magn_1_x_axis
  :field magn_1_y_axis: body.magn_1_y_axis
  :field magn_1_z_axis: body.magn_1_z_axis
  :field adcs_temps_time: body.adcs_temps_time
  :field sun_1: body.sun_1
  :field sun_2: body.sun_2
  :field sun_3: body.sun_3
  :field sun_4: body.sun_4
  :field sun_5: body.sun_5
  :field sun_6: body.sun_6
  :field sun_7: body.sun_7
  :field sun_8: body.sun_8
  :field sun_9: body.sun_9
  :field sun_10: body.sun_10
  :field sun_11: body.sun_11
  :field sun_12: body.sun_12
  :field sun_13: body.sun_13
  :field sun_14: body.sun_14
  :field sun_15: body.sun_15
  :field sun_16: body.sun_16
  :field sun_17: body.sun_17
  :field sun_18: body.sun_18
  :field sun_19: body.sun_19
  :field sun_20: body.sun_20
  :field sun_21: body.sun_21
  :field sun_22: body.sun_22
  :field sun_23: body.sun_23
  :field sun_24: body.sun_24
  :field chunk: (none: norvala-decode counts the batch's camera chunks from 1; not in the frame)
  :field slot: body.slot
  :field address: body.address
  :field length: body.length
  :field frame_id: body.frame_id
  :field cmd: body.cmd
seq:
  - id: kiss_command
    type: u1
    doc: 9 for a time stamp; any other value for a data frame (0 as a TNC sends it)
  - id: time_stamp
    size-eos: true
    if: kiss_command == 9
    doc: The stamp's bytes, which norvala-decode reads as the time of the frames after it
  - id: ax25
    type: ax25_header
    if: kiss_command != 9
  - id: frame_identifier
    type: identifier
    if: kiss_command != 9
    doc: Offsets 17 to 20
  - id: command_identifier
    type: identifier
    if: kiss_command != 9
    doc: Offsets 21 to 24
  - id: body
    type:
      switch-on: packet_kind
      cases:
        'packet_kind::eps': eps
        'packet_kind::com': com
        'packet_kind::com_2': com_2
        'packet_kind::cdhs': cdhs
        'packet_kind::adcs_a': adcs_a
        'packet_kind::adcs_b': adcs_b
        'packet_kind::telemetry_request': telemetry_request
        'packet_kind::camera_chunk': camera_chunk
instances:
  packet_kind:
    value: >-
      kiss_command == 9 ? packet_kind::none
      : frame_identifier.as_number == 0x0006007a and command_identifier.as_number == 0x02030076 and _io.size >= 26 ? packet_kind::eps
      : frame_identifier.as_number == 0x0206006e and command_identifier.as_number == 0x0201206a and _io.size >= 26 ? packet_kind::adcs_a
      : frame_identifier.as_number == 0x02060060 and command_identifier.as_number == 0x0262205c and _io.size >= 26 ? packet_kind::adcs_b
      : frame_identifier.as_number == 0x01060019 and command_identifier.as_number == 0x00050015 and _io.size >= 26 ? packet_kind::com
      : frame_identifier.as_number == 0x0206001d and command_identifier.as_number == 0x02022019 and _io.size >= 26 ? packet_kind::com_2
      : frame_identifier.as_number == 0x02060094 and command_identifier.as_number == 0x02362090 and _io.size >= 26 ? packet_kind::cdhs
      : (frame_identifier.as_number & 0xffff0000) == 0x02060000 and (command_identifier.as_number & 0xffff0000) == 0x02210000 ? packet_kind::telemetry_request
      : (frame_identifier.as_number & 0xffff0000) == 0x05060000 ? packet_kind::camera_chunk
      : packet_kind::none
    doc: The packet the identifiers name, as norvala-decode's packet tests find it
  hex_digits:
    value: '"0123456789ABCDEF"'
enums:
  packet_kind:
    0: none
    1: eps
    2: com
    3: com_2
    4: cdhs
    5: adcs_a
    6: adcs_b
    7: telemetry_request
    8: camera_chunk
types:
  ax25_header:
    doc: The AX.25 header, offsets 1 to 16
    seq:
      - id: dest
        type: ax25_address
      - id: src
        type: ax25_address
      - id: control
        type: u1
      - id: pid
        type: u1
  ax25_address:
    seq:
      - id: callsign_bytes
        size: 6
        process: ror(1)
        doc: Six characters, each sent shifted one bit left
      - id: ssid_byte
        type: u1
    instances:
      callsign:
        value: callsign_bytes.to_s("ASCII")
        doc: Padded with blanks to six characters
      ssid:
        value: (ssid_byte >> 1) & 0x0f
  identifier:
    doc: Four identifier bytes
    seq:
      - id: octets
        type: octet
        repeat: expr
        repeat-expr: 4
    instances:
      as_number:
        value: '(octets[0].byte_value << 24) | (octets[1].byte_value << 16) | (octets[2].byte_value << 8) | octets[3].byte_value'
        doc: The four bytes as one number, the first the most significant
      text:
        value: 'octets[0].hex + " " + octets[1].hex + " " + octets[2].hex + " " + octets[3].hex'
        doc: As norvala-decode writes them, e.g. "02 06 00 00"
  octet:
    seq:
      - id: byte_value
        type: u1
    instances:
      hex:
        value: '_root.hex_digits.substring(byte_value >> 4, (byte_value >> 4) + 1) + _root.hex_digits.substring(byte_value & 15, (byte_value & 15) + 1)'
  eps:
    doc: |
      EPS housekeeping: calibrated readings (gain * reading + offset, with
      norvala-decode's gains and offsets), the two status words as read, the
      COM readings norvala-decode keeps as a com record of the same frame (the
      COM values the packet does not carry 0) and the on-board clock.
      Identifiers (offsets 17 to 24): 00 06 00 7A 02 03 00 76
    seq:
      - id: raw_spb_mppt_bus_voltage_v
        type: s2  # offset 25
      - id: raw_spb_mppt_mpb_1119_v
        type: s2  # offset 27
      - id: raw_spb_mppt_mpb_1230_v
        type: s2  # offset 29
      - id: raw_power_3v3_a_out_v
        type: s2  # offset 31
      - id: raw_power_3v3_a_curr_ma
        type: s2  # offset 33
      - id: raw_power_3v3_b_curr_ma
        type: s2  # offset 35
      - id: raw_power_5v_out_v
        type: s2  # offset 37
      - id: raw_power_5v_a_curr_ma
        type: s2  # offset 39
      - id: raw_power_5v_b_curr_ma
        type: s2  # offset 41
      - id: raw_power_12v_out_v
        type: s2  # offset 43
      - id: raw_power_12v_a_curr_ma
        type: s2  # offset 45
      - id: raw_power_12v_b_curr_ma
        type: s2  # offset 47
      - id: raw_spb_mppt_spb_out_v
        type: s2  # offset 49
      - id: raw_spb_mppt_spb_a_curr_ma
        type: s2  # offset 51
      - id: raw_spb_mppt_spb_b_curr_ma
        type: s2  # offset 53
      - id: raw_power_batt_a_volt_v
        type: s2  # offset 55
      - id: raw_power_bp_a_fb_curr_ma
        type: s2  # offset 57
      - id: raw_power_bp_a_tb_curr_ma
        type: s2  # offset 59
      - id: raw_power_batt_a_temp_c
        type: s2  # offset 61
      - id: raw_power_batt_b_volt_v
        type: s2  # offset 63
      - id: raw_power_bp_b_fb_curr_ma
        type: s2  # offset 65
      - id: raw_power_bp_b_tb_curr_ma
        type: s2  # offset 67
      - id: raw_power_batt_b_temp_c
        type: s2  # offset 69
      - id: raw_spb_mppt_mppt_a_curr_ma
        type: s2  # offset 71
      - id: raw_spb_mppt_mppt_b_curr_ma
        type: s2  # offset 73
      - id: raw_spb_mppt_mppt_c_curr_ma
        type: s2  # offset 75
      - id: raw_eps_adcurr_5v_v
        type: s2  # offset 77
      - id: raw_eps_adcurr_curr_ma
        type: s2  # offset 79
      - id: raw_eps_com_3v3_v_ch_29
        type: s2  # offset 81
      - id: raw_eps_cam_3v3_curr_ma
        type: s2  # offset 83
      - id: raw_eps_cdhs_a_3v3_v
        type: s2  # offset 85
      - id: raw_eps_cdhs_a_curr_ma
        type: s2  # offset 87
      - id: raw_eps_cdhs_b_3v3_v
        type: s2  # offset 89
      - id: raw_eps_cdhs_b_curr_ma
        type: s2  # offset 91
      - id: raw_eps_cdhs_bsw_3_v
        type: s2  # offset 93
      - id: raw_eps_cdhs_bsw_c_ma
        type: s2  # offset 95
      - id: raw_eps_com_3v3_v_ch_37
        type: s2  # offset 97
      - id: raw_eps_com_curr_ma
        type: s2  # offset 99
      - id: raw_eps_com_5v_v
        type: s2  # offset 101
      - id: raw_eps_com_5_curr_ma
        type: s2  # offset 103
      - id: raw_eps_pl_3v3_v
        type: s2  # offset 105
      - id: raw_eps_pl_3v3_curr_ma
        type: s2  # offset 107
      - id: raw_eps_pl_5v_v
        type: s2  # offset 109
      - id: raw_eps_pl_5v_curr_ma
        type: s2  # offset 111
      - id: raw_eps_pl_12v_curr_ma
        type: s2  # offset 113
      - id: raw_spb_mppt_coil_a_curr_ma
        type: s2  # offset 115
      - id: raw_spb_mppt_coil_b_curr_ma
        type: s2  # offset 117
      - id: raw_spb_mppt_coil_c_curr_ma
        type: s2  # offset 119
      - id: unread_121
        size: 6
        doc: Not read by norvala-decode
      - id: raw_com_hk_bootcount
        type: s2  # offset 127
      - id: raw_com_hk_power_fwd_mw
        type: s2  # offset 129
      - id: raw_com_hk_com_temp_c
        type: s1  # offset 131
      - id: unread_132
        size: 1
        doc: Not read by norvala-decode
      - id: raw_spb_mppt_xa_reg_batt
        type: u2  # offset 133
      - id: raw_spb_mppt_xa_ctls
        type: u2  # offset 135
      - id: obc_second
        type: u1  # offset 137
      - id: obc_minute
        type: u1  # offset 138
      - id: obc_hour
        type: u1  # offset 139
      - id: obc_day
        type: u1  # offset 140
      - id: obc_month
        type: u1  # offset 141
      - id: obc_year
        type: u1  # offset 142
    instances:
      spb_mppt_bus_voltage_v:
        value: '0.017661126672891 * raw_spb_mppt_bus_voltage_v + 0.01227675070028'
        doc: 'Channel 1, SPB / MPPT Bus Voltage [V]'
      spb_mppt_mpb_1119_v:
        value: '0.032056008206331 * raw_spb_mppt_mpb_1119_v - 0.063455363423293'
        doc: 'Channel 2, SPB / MPPT MPB >1119 [V]'
      spb_mppt_mpb_1230_v:
        value: '0.001240978485204 * raw_spb_mppt_mpb_1230_v - 0.001670625667674'
        doc: 'Channel 3, SPB / MPPT MPB >1230 [V]'
      power_3v3_a_out_v:
        value: '0.001239297508154 * raw_power_3v3_a_out_v - 0.0175576167334'
        doc: 'Channel 4, Power 3V3 A out [V]'
      power_3v3_a_curr_ma:
        value: '0.307740537275 * raw_power_3v3_a_curr_ma - 0.007227057683794'
        doc: 'Channel 5, Power 3V3 A Curr [mA]'
      power_3v3_b_curr_ma:
        value: '0.305598820395 * raw_power_3v3_b_curr_ma - 0.003097088415096'
        doc: 'Channel 6, Power 3V3 B Curr [mA]'
      power_5v_out_v:
        value: '0.001241455722774 * raw_power_5v_out_v - 0.011397965741097'
        doc: 'Channel 7, Power 5V out [V]'
      power_5v_a_curr_ma:
        value: '0.496864282324 * raw_power_5v_a_curr_ma - 0.013722097125216'
        doc: 'Channel 8, Power 5V A Curr [mA]'
      power_5v_b_curr_ma:
        value: '0.484600162214 * raw_power_5v_b_curr_ma - 0.011070410095182'
        doc: 'Channel 9, Power 5V B Curr [mA]'
      power_12v_out_v:
        value: '0.003765257451056 * raw_power_12v_out_v - 0.016382347458153'
        doc: 'Channel 10, Power 12V out [V]'
      power_12v_a_curr_ma:
        value: '0.61703239377 * raw_power_12v_a_curr_ma - 0.010855060016466'
        doc: 'Channel 11, Power 12V A Curr [mA]'
      power_12v_b_curr_ma:
        value: '0.6192310899469999 * raw_power_12v_b_curr_ma - 0.028026264107733'
        doc: 'Channel 12, Power 12V B Curr [mA]'
      spb_mppt_spb_out_v:
        value: '0.031684456961804 * raw_spb_mppt_spb_out_v + 0.001022607522009'
        doc: 'Channel 13, SPB / MPPT SPB out [V]'
      spb_mppt_spb_a_curr_ma:
        value: '1.1758798508330002 * raw_spb_mppt_spb_a_curr_ma - 0.000479332245659'
        doc: 'Channel 14, SPB / MPPT SPB A Curr [mA]'
      spb_mppt_spb_b_curr_ma:
        value: '1.173234471507 * raw_spb_mppt_spb_b_curr_ma - 0.000230876354737'
        doc: 'Channel 15, SPB / MPPT SPB B Curr [mA]'
      power_batt_a_volt_v:
        value: '0.017686154075981 * raw_power_batt_a_volt_v + 0.003877355151542'
        doc: 'Channel 16, Power Batt A Volt [V]'
      power_bp_a_fb_curr_ma:
        value: '11.643166228315 * raw_power_bp_a_fb_curr_ma + 0.001093081874496'
        doc: 'Channel 17, Power BP A FB Curr [mA]'
      power_bp_a_tb_curr_ma:
        value: '6.960825385507 * raw_power_bp_a_tb_curr_ma - 0.003603889505628'
        doc: 'Channel 18, Power BP A TB Curr [mA]'
      power_batt_a_temp_c:
        value: '0.7139 * raw_power_batt_a_temp_c - 61.1111'
        doc: 'Channel 19, Power Batt A Temp [C]'
      power_batt_b_volt_v:
        value: '0.017645083640731 * raw_power_batt_b_volt_v + 0.013681971347675'
        doc: 'Channel 20, Power Batt B Volt [V]'
      power_bp_b_fb_curr_ma:
        value: '11.459578990765 * raw_power_bp_b_fb_curr_ma - 0.011059187936168'
        doc: 'Channel 21, Power BP B FB Curr [mA]'
      power_bp_b_tb_curr_ma:
        value: '6.834502636068 * raw_power_bp_b_tb_curr_ma + 0.000068123352458'
        doc: 'Channel 22, Power BP B TB Curr [mA]'
      power_batt_b_temp_c:
        value: '0.7139 * raw_power_batt_b_temp_c - 61.1111'
        doc: 'Channel 23, Power Batt B Temp [C]'
      spb_mppt_mppt_a_curr_ma:
        value: '4.385249106201 * raw_spb_mppt_mppt_a_curr_ma + 0.002086632886648'
        doc: 'Channel 24, SPB / MPPT MPPT A Curr [mA]'
      spb_mppt_mppt_b_curr_ma:
        value: '4.347280436540999 * raw_spb_mppt_mppt_b_curr_ma - 0.001437665087022'
        doc: 'Channel 25, SPB / MPPT MPPT B Curr [mA]'
      spb_mppt_mppt_c_curr_ma:
        value: '4.260408770244 * raw_spb_mppt_mppt_c_curr_ma + 0.00140923632143'
        doc: 'Channel 26, SPB / MPPT MPPT C Curr [mA]'
      eps_adcurr_5v_v:
        value: '0.001239849194801 * raw_eps_adcurr_5v_v - 0.00125512344597'
        doc: 'Channel 27, EPS ADCurr 5V [V]'
      eps_adcurr_curr_ma:
        value: '0.046471814697000006 * raw_eps_adcurr_curr_ma + 0.00000384364818'
        doc: 'Channel 28, EPS ADCurr Curr [mA]'
      eps_com_3v3_v_ch_29:
        value: '0.001237470645652 * raw_eps_com_3v3_v_ch_29 + 0.001784230632145'
        doc: 'Channel 29, EPS COM 3V3 [V] (ch 29)'
      eps_cam_3v3_curr_ma:
        value: '0.061348145578999994 * raw_eps_cam_3v3_curr_ma - 0.000578278740385'
        doc: 'Channel 30, EPS CAM 3V3 Curr [mA]'
      eps_cdhs_a_3v3_v:
        value: '0.001239511252849 * raw_eps_cdhs_a_3v3_v + 0.000777555005378'
        doc: 'Channel 31, EPS CDHS A 3V3 [V]'
      eps_cdhs_a_curr_ma:
        value: '0.061955527037000004 * raw_eps_cdhs_a_curr_ma - 0.000618979371252'
        doc: 'Channel 32, EPS CDHS A Curr [mA]'
      eps_cdhs_b_3v3_v:
        value: '0.001244129507935 * raw_eps_cdhs_b_3v3_v + 0.00004987280334'
        doc: 'Channel 33, EPS CDHS B 3V3 [V]'
      eps_cdhs_b_curr_ma:
        value: '0.061638045430999995 * raw_eps_cdhs_b_curr_ma - 0.000501746101317'
        doc: 'Channel 34, EPS CDHS B Curr [mA]'
      eps_cdhs_bsw_3_v:
        value: '0.001239256782264 * raw_eps_cdhs_bsw_3_v - 0.000080020847497'
        doc: 'Channel 35, EPS CDHS BSW 3 [V]'
      eps_cdhs_bsw_c_ma:
        value: '0.06152539105700001 * raw_eps_cdhs_bsw_c_ma - 0.000926672058646'
        doc: 'Channel 36, EPS CDHS BSW C [mA]'
      eps_com_3v3_v_ch_37:
        value: '0.001238232492997 * raw_eps_com_3v3_v_ch_37 + 0.002153315593004'
        doc: 'Channel 37, EPS COM 3V3 [V] (ch 37)'
      eps_com_curr_ma:
        value: '0.08259719615000001 * raw_eps_com_curr_ma + 0.000052142629031'
        doc: 'Channel 38, EPS COM Curr [mA]'
      eps_com_5v_v:
        value: '0.001239849194801 * raw_eps_com_5v_v - 0.002494972640338'
        doc: 'Channel 39, EPS COM 5V [V]'
      eps_com_5_curr_ma:
        value: '0.16624820718799999 * raw_eps_com_5_curr_ma - 0.001992755604798'
        doc: 'Channel 40, EPS COM 5 Curr [mA]'
      eps_pl_3v3_v:
        value: '0.001235632561973 * raw_eps_pl_3v3_v + 0.016376929117088'
        doc: 'Channel 41, EPS PL 3V3 [V]'
      eps_pl_3v3_curr_ma:
        value: '0.022159851262 * raw_eps_pl_3v3_curr_ma - 0.000377994847878'
        doc: 'Channel 42, EPS PL 3V3 Curr [mA]'
      eps_pl_5v_v:
        value: '0.001239849194801 * raw_eps_pl_5v_v - 0.00125512344597'
        doc: 'Channel 43, EPS PL 5V [V]'
      eps_pl_5v_curr_ma:
        value: '0.081666238202 * raw_eps_pl_5v_curr_ma - 0.000244038892911'
        doc: 'Channel 44, EPS PL 5V Curr [mA]'
      eps_pl_12v_curr_ma:
        value: '0.14048607918400002 * raw_eps_pl_12v_curr_ma - 0.004367297465347'
        doc: 'Channel 45, EPS PL 12V Curr [mA]'
      spb_mppt_coil_a_curr_ma:
        value: '0.061035 * raw_spb_mppt_coil_a_curr_ma'
        doc: 'Channel 46, SPB / MPPT Coil A Curr [mA]'
      spb_mppt_coil_b_curr_ma:
        value: '0.061035 * raw_spb_mppt_coil_b_curr_ma'
        doc: 'Channel 47, SPB / MPPT Coil B Curr [mA]'
      spb_mppt_coil_c_curr_ma:
        value: '0.061035 * raw_spb_mppt_coil_c_curr_ma'
        doc: 'Channel 48, SPB / MPPT Coil C Curr [mA]'
      spb_mppt_xa_reg_batt:
        value: 'raw_spb_mppt_xa_reg_batt'
        doc: 'Channel 49, SPB / MPPT XA Reg Batt'
      spb_mppt_xa_ctls:
        value: 'raw_spb_mppt_xa_ctls'
        doc: 'Channel 50, SPB / MPPT XA CTLS'
      com_hk_bootcount:
        value: '0.00322265625 * (1000 * raw_com_hk_bootcount)'
        doc: 'Channel 51, COM HK Bootcount'
      com_hk_power_fwd_mw:
        value: '0.00322265625 * (1000 * raw_com_hk_power_fwd_mw)'
        doc: 'Channel 52, COM HK Power fwd [mW]'
      com_hk_power_refl_mw:
        value: '0.0'
        doc: 'Channel 53, COM HK Power refl [mW]; not in this packet'
      com_hk_rssi:
        value: '0.0'
        doc: 'Channel 54, COM HK RSSI; not in this packet'
      com_hk_com_temp_c:
        value: '0.25 * raw_com_hk_com_temp_c'
        doc: 'Channel 55, COM HK COM Temp [C]'
      com_hk_pkts_to_gs:
        value: '0.0'
        doc: 'Channel 56, COM HK Pkts to GS; not in this packet'
      com_hk_pkts_from_gs:
        value: '0.0'
        doc: 'Channel 57, COM HK Pkts from GS; not in this packet'
      com_hk_pkts_dropped:
        value: '0.0'
        doc: 'Channel 58, COM HK Pkts dropped; not in this packet'
      obc_time:
        value: '(obc_year + 2000).to_s + "/" + (obc_month < 10 ? "0" : "") + obc_month.to_s + "/" + (obc_day < 10 ? "0" : "") + obc_day.to_s + " " + (obc_hour < 10 ? "0" : "") + obc_hour.to_s + ":" + (obc_minute < 10 ? "0" : "") + obc_minute.to_s + ":" + (obc_second < 10 ? "0" : "") + obc_second.to_s'
        doc: 'The on-board clock as norvala-decode writes it (obc_time of the eps record)'
  com:
    doc: |
      COM housekeeping, every value read as it stands.
      Identifiers (offsets 17 to 24): 01 06 00 19 00 05 00 15
    seq:
      - id: raw_com_hk_bootcount
        type: s2  # offset 25
      - id: raw_com_hk_power_fwd_mw
        type: s2  # offset 27
      - id: raw_com_hk_power_refl_mw
        type: s2  # offset 29
      - id: raw_com_hk_rssi
        type: s1  # offset 31
      - id: unread_32
        size: 1
        doc: Not read by norvala-decode
      - id: raw_com_hk_com_temp_c
        type: s1  # offset 33
      - id: raw_com_hk_pkts_to_gs
        type: u4  # offset 34
      - id: raw_com_hk_pkts_from_gs
        type: u4  # offset 38
      - id: raw_com_hk_pkts_dropped
        type: u4  # offset 42
    instances:
      com_hk_bootcount:
        value: 'raw_com_hk_bootcount'
        doc: 'Channel 51, COM HK Bootcount'
      com_hk_power_fwd_mw:
        value: 'raw_com_hk_power_fwd_mw'
        doc: 'Channel 52, COM HK Power fwd [mW]'
      com_hk_power_refl_mw:
        value: 'raw_com_hk_power_refl_mw'
        doc: 'Channel 53, COM HK Power refl [mW]'
      com_hk_rssi:
        value: 'raw_com_hk_rssi'
        doc: 'Channel 54, COM HK RSSI'
      com_hk_com_temp_c:
        value: 'raw_com_hk_com_temp_c'
        doc: 'Channel 55, COM HK COM Temp [C]'
      com_hk_pkts_to_gs:
        value: 'raw_com_hk_pkts_to_gs'
        doc: 'Channel 56, COM HK Pkts to GS'
      com_hk_pkts_from_gs:
        value: 'raw_com_hk_pkts_from_gs'
        doc: 'Channel 57, COM HK Pkts from GS'
      com_hk_pkts_dropped:
        value: 'raw_com_hk_pkts_dropped'
        doc: 'Channel 58, COM HK Pkts dropped'
  com_2:
    doc: |
      COM-2: norvala-decode starts a com record and reads nothing of the
      packet: every value 0.
      Identifiers (offsets 17 to 24): 02 06 00 1D 02 02 20 19
    instances:
      com_hk_bootcount:
        value: '0.0'
        doc: 'Channel 51, COM HK Bootcount; not in this packet'
      com_hk_power_fwd_mw:
        value: '0.0'
        doc: 'Channel 52, COM HK Power fwd [mW]; not in this packet'
      com_hk_power_refl_mw:
        value: '0.0'
        doc: 'Channel 53, COM HK Power refl [mW]; not in this packet'
      com_hk_rssi:
        value: '0.0'
        doc: 'Channel 54, COM HK RSSI; not in this packet'
      com_hk_com_temp_c:
        value: '0.0'
        doc: 'Channel 55, COM HK COM Temp [C]; not in this packet'
      com_hk_pkts_to_gs:
        value: '0.0'
        doc: 'Channel 56, COM HK Pkts to GS; not in this packet'
      com_hk_pkts_from_gs:
        value: '0.0'
        doc: 'Channel 57, COM HK Pkts from GS; not in this packet'
      com_hk_pkts_dropped:
        value: '0.0'
        doc: 'Channel 58, COM HK Pkts dropped; not in this packet'
  cdhs:
    doc: |
      CDHS housekeeping: whole numbers as they stand; four values read the
      bytes of the first four again, as norvala-decode does.
      Identifiers (offsets 17 to 24): 02 06 00 94 02 36 20 90
    seq:
      - id: raw_cdhs_hk_timestamp
        type: u4  # offset 25
      - id: raw_cdhs_hk_firmware_version
        type: u4  # offset 29
      - id: raw_cdhs_hk_number_of_resets
        type: u4  # offset 33
      - id: raw_cdhs_hk_number_of_errors
        type: u4  # offset 37
      - id: raw_ext_rtc_temp_c
        type: u4  # offset 41
      - id: raw_cdhs_hk_number_of_successful_transactions_on_spi1
        type: u4  # offset 45
      - id: raw_cdhs_hk_number_of_successful_transactions_on_spi2
        type: u4  # offset 49
      - id: raw_cdhs_hk_number_of_successful_transactions_on_spi3
        type: u4  # offset 53
      - id: raw_cdhs_hk_number_of_failed_transactions_on_spi1
        type: u4  # offset 57
      - id: raw_cdhs_hk_number_of_failed_transactions_on_spi2
        type: u4  # offset 61
      - id: raw_cdhs_hk_number_of_failed_transactions_on_spi3
        type: u4  # offset 65
      - id: raw_cdhs_hk_number_of_successful_transactions_on_i2c1
        type: u4  # offset 69
      - id: raw_cdhs_hk_number_of_successful_transactions_on_i2c2
        type: u4  # offset 73
      - id: raw_cdhs_hk_number_of_failed_transactions_on_i2c1
        type: u4  # offset 77
      - id: raw_cdhs_hk_number_of_failed_transactions_on_i2c2
        type: u4  # offset 81
    instances:
      cdhs_hk_timestamp:
        value: 'raw_cdhs_hk_timestamp'
        doc: 'Channel 59, CDHS HK Timestamp'
      cdhs_hk_firmware_version:
        value: 'raw_cdhs_hk_firmware_version'
        doc: 'Channel 60, CDHS HK Firmware Version'
      cdhs_hk_number_of_resets:
        value: 'raw_cdhs_hk_number_of_resets'
        doc: 'Channel 61, CDHS HK Number of resets'
      cdhs_hk_number_of_errors:
        value: 'raw_cdhs_hk_number_of_errors'
        doc: 'Channel 62, CDHS HK Number of errors'
      cdhs_hk_heap_free:
        value: 'raw_cdhs_hk_timestamp'
        doc: 'Channel 63, CDHS HK Heap free; the bytes raw_cdhs_hk_timestamp reads'
      cdhs_hk_number_of_commands_handled:
        value: 'raw_cdhs_hk_firmware_version'
        doc: 'Channel 64, CDHS HK Number of commands handled; the bytes raw_cdhs_hk_firmware_version reads'
      cdhs_hk_number_of_internal_comm_packets_received:
        value: 'raw_cdhs_hk_number_of_resets'
        doc: 'Channel 65, CDHS HK Number of internal comm packets received; the bytes raw_cdhs_hk_number_of_resets reads'
      power_fwd_c:
        value: 'raw_cdhs_hk_number_of_errors'
        doc: 'Channel 66, Power fwd [C]; the bytes raw_cdhs_hk_number_of_errors reads'
      ext_rtc_temp_c:
        value: 'raw_ext_rtc_temp_c'
        doc: 'Channel 67, Ext RTC Temp [C]'
      cdhs_hk_number_of_successful_transactions_on_spi1:
        value: 'raw_cdhs_hk_number_of_successful_transactions_on_spi1'
        doc: 'Channel 68, CDHS HK Number of successful transactions on SPI1'
      cdhs_hk_number_of_successful_transactions_on_spi2:
        value: 'raw_cdhs_hk_number_of_successful_transactions_on_spi2'
        doc: 'Channel 69, CDHS HK Number of successful transactions on SPI2'
      cdhs_hk_number_of_successful_transactions_on_spi3:
        value: 'raw_cdhs_hk_number_of_successful_transactions_on_spi3'
        doc: 'Channel 70, CDHS HK Number of successful transactions on SPI3'
      cdhs_hk_number_of_failed_transactions_on_spi1:
        value: 'raw_cdhs_hk_number_of_failed_transactions_on_spi1'
        doc: 'Channel 71, CDHS HK Number of failed transactions on SPI1'
      cdhs_hk_number_of_failed_transactions_on_spi2:
        value: 'raw_cdhs_hk_number_of_failed_transactions_on_spi2'
        doc: 'Channel 72, CDHS HK Number of failed transactions on SPI2'
      cdhs_hk_number_of_failed_transactions_on_spi3:
        value: 'raw_cdhs_hk_number_of_failed_transactions_on_spi3'
        doc: 'Channel 73, CDHS HK Number of failed transactions on SPI3'
      cdhs_hk_number_of_successful_transactions_on_i2c1:
        value: 'raw_cdhs_hk_number_of_successful_transactions_on_i2c1'
        doc: 'Channel 74, CDHS HK Number of successful transactions on I2C1'
      cdhs_hk_number_of_successful_transactions_on_i2c2:
        value: 'raw_cdhs_hk_number_of_successful_transactions_on_i2c2'
        doc: 'Channel 75, CDHS HK Number of successful transactions on I2C2'
      cdhs_hk_number_of_failed_transactions_on_i2c1:
        value: 'raw_cdhs_hk_number_of_failed_transactions_on_i2c1'
        doc: 'Channel 76, CDHS HK Number of failed transactions on I2C1'
      cdhs_hk_number_of_failed_transactions_on_i2c2:
        value: 'raw_cdhs_hk_number_of_failed_transactions_on_i2c2'
        doc: 'Channel 77, CDHS HK Number of failed transactions on I2C2'
  adcs_a:
    doc: |
      ADCS-A: the ADCS time (big-endian), 24 sun sensor values, gyros and
      magnetometers; no temperatures (0).
      Identifiers (offsets 17 to 24): 02 06 00 6E 02 01 20 6A
    seq:
      - id: raw_adcs_temps_time
        type: u4be  # offset 25
      - id: unread_29
        size: 2
        doc: Not read by norvala-decode
      - id: raw_sun_1
        type: s2  # offset 31
      - id: raw_sun_2
        type: s2  # offset 33
      - id: raw_sun_3
        type: s2  # offset 35
      - id: raw_sun_4
        type: s2  # offset 37
      - id: raw_sun_5
        type: s2  # offset 39
      - id: raw_sun_6
        type: s2  # offset 41
      - id: raw_sun_7
        type: s2  # offset 43
      - id: raw_sun_8
        type: s2  # offset 45
      - id: raw_sun_9
        type: s2  # offset 47
      - id: raw_sun_10
        type: s2  # offset 49
      - id: raw_sun_11
        type: s2  # offset 51
      - id: raw_sun_12
        type: s2  # offset 53
      - id: raw_sun_13
        type: s2  # offset 55
      - id: raw_sun_14
        type: s2  # offset 57
      - id: raw_sun_15
        type: s2  # offset 59
      - id: raw_sun_16
        type: s2  # offset 61
      - id: raw_sun_17
        type: s2  # offset 63
      - id: raw_sun_18
        type: s2  # offset 65
      - id: raw_sun_19
        type: s2  # offset 67
      - id: raw_sun_20
        type: s2  # offset 69
      - id: raw_sun_21
        type: s2  # offset 71
      - id: raw_sun_22
        type: s2  # offset 73
      - id: raw_sun_23
        type: s2  # offset 75
      - id: raw_sun_24
        type: s2  # offset 77
      - id: unread_79
        size: 8
        doc: Not read by norvala-decode
      - id: raw_gyro_0_x_axis_s
        type: s2  # offset 87
      - id: raw_gyro_0_y_axis_s
        type: s2  # offset 89
      - id: raw_gyro_0_z_axis_s
        type: s2  # offset 91
      - id: raw_gyro_1_x_axis_s
        type: s2  # offset 93
      - id: raw_gyro_1_y_axis_s
        type: s2  # offset 95
      - id: raw_gyro_1_z_axis_s
        type: s2  # offset 97
      - id: raw_gyro_2_x_axis_s
        type: s2  # offset 99
      - id: raw_gyro_2_y_axis_s
        type: s2  # offset 101
      - id: raw_gyro_2_z_axis_s
        type: s2  # offset 103
      - id: raw_gyro_3_x_axis_s
        type: s2  # offset 105
      - id: raw_gyro_3_y_axis_s
        type: s2  # offset 107
      - id: raw_gyro_3_z_axis_s
        type: s2  # offset 109
      - id: unread_111
        size: 8
        doc: Not read by norvala-decode
      - id: raw_magn_0_x_axis
        type: s2  # offset 119
      - id: raw_magn_0_y_axis
        type: s2  # offset 121
      - id: raw_magn_0_z_axis
        type: s2  # offset 123
      - id: raw_magn_1_x_axis
        type: s2  # offset 125
      - id: raw_magn_1_y_axis
        type: s2  # offset 127
      - id: raw_magn_1_z_axis
        type: s2  # offset 129
    instances:
      adcs_temps_temp_1:
        value: '0.0'
        doc: 'Channel 78, ADCS Temps Temp #1; not in this packet'
      adcs_temps_temp_2:
        value: '0.0'
        doc: 'Channel 79, ADCS Temps Temp #2; not in this packet'
      gyro_0_x_axis_s:
        value: 'raw_gyro_0_x_axis_s'
        doc: 'Channel 80, Gyro 0 x axis [°/s]'
      gyro_0_y_axis_s:
        value: 'raw_gyro_0_y_axis_s'
        doc: 'Channel 81, Gyro 0 y axis [°/s]'
      gyro_0_z_axis_s:
        value: 'raw_gyro_0_z_axis_s'
        doc: 'Channel 82, Gyro 0 z axis [°/s]'
      gyro_1_x_axis_s:
        value: 'raw_gyro_1_x_axis_s'
        doc: 'Channel 83, Gyro 1 x axis [°/s]'
      gyro_1_y_axis_s:
        value: 'raw_gyro_1_y_axis_s'
        doc: 'Channel 84, Gyro 1 y axis [°/s]'
      gyro_1_z_axis_s:
        value: 'raw_gyro_1_z_axis_s'
        doc: 'Channel 85, Gyro 1 z axis [°/s]'
      gyro_2_x_axis_s:
        value: 'raw_gyro_2_x_axis_s'
        doc: 'Channel 86, Gyro 2 x axis [°/s]'
      gyro_2_y_axis_s:
        value: 'raw_gyro_2_y_axis_s'
        doc: 'Channel 87, Gyro 2 y axis [°/s]'
      gyro_2_z_axis_s:
        value: 'raw_gyro_2_z_axis_s'
        doc: 'Channel 88, Gyro 2 z axis [°/s]'
      gyro_3_x_axis_s:
        value: 'raw_gyro_3_x_axis_s'
        doc: 'Channel 89, Gyro 3 x axis [°/s]'
      gyro_3_y_axis_s:
        value: 'raw_gyro_3_y_axis_s'
        doc: 'Channel 90, Gyro 3 y axis [°/s]'
      gyro_3_z_axis_s:
        value: 'raw_gyro_3_z_axis_s'
        doc: 'Channel 91, Gyro 3 z axis [°/s]'
      magn_0_x_axis:
        value: 'raw_magn_0_x_axis'
        doc: 'Channel 92, Magn 0 x axis'
      magn_0_y_axis:
        value: 'raw_magn_0_y_axis'
        doc: 'Channel 93, Magn 0 y axis'
      magn_0_z_axis:
        value: 'raw_magn_0_z_axis'
        doc: 'Channel 94, Magn 0 z axis'
      magn_1_x_axis:
        value: 'raw_magn_1_x_axis'
        doc: 'Channel 95, Magn 1 x axis'
      magn_1_y_axis:
        value: 'raw_magn_1_y_axis'
        doc: 'Channel 96, Magn 1 y axis'
      magn_1_z_axis:
        value: 'raw_magn_1_z_axis'
        doc: 'Channel 97, Magn 1 z axis'
      adcs_temps_time:
        value: 'raw_adcs_temps_time'
        doc: 'Channel 98, ADCS Temps Time'
      sun_1:
        value: 'raw_sun_1'
        doc: 'Sun 1'
      sun_2:
        value: 'raw_sun_2'
        doc: 'Sun 2'
      sun_3:
        value: 'raw_sun_3'
        doc: 'Sun 3'
      sun_4:
        value: 'raw_sun_4'
        doc: 'Sun 4'
      sun_5:
        value: 'raw_sun_5'
        doc: 'Sun 5'
      sun_6:
        value: 'raw_sun_6'
        doc: 'Sun 6'
      sun_7:
        value: 'raw_sun_7'
        doc: 'Sun 7'
      sun_8:
        value: 'raw_sun_8'
        doc: 'Sun 8'
      sun_9:
        value: 'raw_sun_9'
        doc: 'Sun 9'
      sun_10:
        value: 'raw_sun_10'
        doc: 'Sun 10'
      sun_11:
        value: 'raw_sun_11'
        doc: 'Sun 11'
      sun_12:
        value: 'raw_sun_12'
        doc: 'Sun 12'
      sun_13:
        value: 'raw_sun_13'
        doc: 'Sun 13'
      sun_14:
        value: 'raw_sun_14'
        doc: 'Sun 14'
      sun_15:
        value: 'raw_sun_15'
        doc: 'Sun 15'
      sun_16:
        value: 'raw_sun_16'
        doc: 'Sun 16'
      sun_17:
        value: 'raw_sun_17'
        doc: 'Sun 17'
      sun_18:
        value: 'raw_sun_18'
        doc: 'Sun 18'
      sun_19:
        value: 'raw_sun_19'
        doc: 'Sun 19'
      sun_20:
        value: 'raw_sun_20'
        doc: 'Sun 20'
      sun_21:
        value: 'raw_sun_21'
        doc: 'Sun 21'
      sun_22:
        value: 'raw_sun_22'
        doc: 'Sun 22'
      sun_23:
        value: 'raw_sun_23'
        doc: 'Sun 23'
      sun_24:
        value: 'raw_sun_24'
        doc: 'Sun 24'
  adcs_b:
    doc: |
      ADCS-B: the ADCS time (big-endian), 24 sun sensor values, the two
      temperatures, gyros and magnetometers.
      Identifiers (offsets 17 to 24): 02 06 00 60 02 62 20 5C
    seq:
      - id: raw_adcs_temps_time
        type: u4be  # offset 25
      - id: raw_sun_1
        type: s2  # offset 29
      - id: raw_sun_2
        type: s2  # offset 31
      - id: raw_sun_3
        type: s2  # offset 33
      - id: raw_sun_4
        type: s2  # offset 35
      - id: raw_sun_5
        type: s2  # offset 37
      - id: raw_sun_6
        type: s2  # offset 39
      - id: raw_sun_7
        type: s2  # offset 41
      - id: raw_sun_8
        type: s2  # offset 43
      - id: raw_sun_9
        type: s2  # offset 45
      - id: raw_sun_10
        type: s2  # offset 47
      - id: raw_sun_11
        type: s2  # offset 49
      - id: raw_sun_12
        type: s2  # offset 51
      - id: raw_sun_13
        type: s2  # offset 53
      - id: raw_sun_14
        type: s2  # offset 55
      - id: raw_sun_15
        type: s2  # offset 57
      - id: raw_sun_16
        type: s2  # offset 59
      - id: raw_sun_17
        type: s2  # offset 61
      - id: raw_sun_18
        type: s2  # offset 63
      - id: raw_sun_19
        type: s2  # offset 65
      - id: raw_sun_20
        type: s2  # offset 67
      - id: raw_sun_21
        type: s2  # offset 69
      - id: raw_sun_22
        type: s2  # offset 71
      - id: raw_sun_23
        type: s2  # offset 73
      - id: raw_sun_24
        type: s2  # offset 75
      - id: raw_adcs_temps_temp_1
        type: s2  # offset 77
      - id: raw_adcs_temps_temp_2
        type: s2  # offset 79
      - id: raw_gyro_0_x_axis_s
        type: s2  # offset 81
      - id: raw_gyro_0_y_axis_s
        type: s2  # offset 83
      - id: raw_gyro_0_z_axis_s
        type: s2  # offset 85
      - id: raw_gyro_1_x_axis_s
        type: s2  # offset 87
      - id: raw_gyro_1_y_axis_s
        type: s2  # offset 89
      - id: raw_gyro_1_z_axis_s
        type: s2  # offset 91
      - id: raw_gyro_2_x_axis_s
        type: s2  # offset 93
      - id: raw_gyro_2_y_axis_s
        type: s2  # offset 95
      - id: raw_gyro_2_z_axis_s
        type: s2  # offset 97
      - id: raw_gyro_3_x_axis_s
        type: s2  # offset 99
      - id: raw_gyro_3_y_axis_s
        type: s2  # offset 101
      - id: raw_gyro_3_z_axis_s
        type: s2  # offset 103
      - id: raw_magn_0_x_axis
        type: s2  # offset 105
      - id: raw_magn_0_y_axis
        type: s2  # offset 107
      - id: raw_magn_0_z_axis
        type: s2  # offset 109
      - id: raw_magn_1_x_axis
        type: s2  # offset 111
      - id: raw_magn_1_y_axis
        type: s2  # offset 113
      - id: raw_magn_1_z_axis
        type: s2  # offset 115
    instances:
      adcs_temps_temp_1:
        value: 'raw_adcs_temps_temp_1'
        doc: 'Channel 78, ADCS Temps Temp #1'
      adcs_temps_temp_2:
        value: 'raw_adcs_temps_temp_2'
        doc: 'Channel 79, ADCS Temps Temp #2'
      gyro_0_x_axis_s:
        value: 'raw_gyro_0_x_axis_s'
        doc: 'Channel 80, Gyro 0 x axis [°/s]'
      gyro_0_y_axis_s:
        value: 'raw_gyro_0_y_axis_s'
        doc: 'Channel 81, Gyro 0 y axis [°/s]'
      gyro_0_z_axis_s:
        value: 'raw_gyro_0_z_axis_s'
        doc: 'Channel 82, Gyro 0 z axis [°/s]'
      gyro_1_x_axis_s:
        value: 'raw_gyro_1_x_axis_s'
        doc: 'Channel 83, Gyro 1 x axis [°/s]'
      gyro_1_y_axis_s:
        value: 'raw_gyro_1_y_axis_s'
        doc: 'Channel 84, Gyro 1 y axis [°/s]'
      gyro_1_z_axis_s:
        value: 'raw_gyro_1_z_axis_s'
        doc: 'Channel 85, Gyro 1 z axis [°/s]'
      gyro_2_x_axis_s:
        value: 'raw_gyro_2_x_axis_s'
        doc: 'Channel 86, Gyro 2 x axis [°/s]'
      gyro_2_y_axis_s:
        value: 'raw_gyro_2_y_axis_s'
        doc: 'Channel 87, Gyro 2 y axis [°/s]'
      gyro_2_z_axis_s:
        value: 'raw_gyro_2_z_axis_s'
        doc: 'Channel 88, Gyro 2 z axis [°/s]'
      gyro_3_x_axis_s:
        value: 'raw_gyro_3_x_axis_s'
        doc: 'Channel 89, Gyro 3 x axis [°/s]'
      gyro_3_y_axis_s:
        value: 'raw_gyro_3_y_axis_s'
        doc: 'Channel 90, Gyro 3 y axis [°/s]'
      gyro_3_z_axis_s:
        value: 'raw_gyro_3_z_axis_s'
        doc: 'Channel 91, Gyro 3 z axis [°/s]'
      magn_0_x_axis:
        value: 'raw_magn_0_x_axis'
        doc: 'Channel 92, Magn 0 x axis'
      magn_0_y_axis:
        value: 'raw_magn_0_y_axis'
        doc: 'Channel 93, Magn 0 y axis'
      magn_0_z_axis:
        value: 'raw_magn_0_z_axis'
        doc: 'Channel 94, Magn 0 z axis'
      magn_1_x_axis:
        value: 'raw_magn_1_x_axis'
        doc: 'Channel 95, Magn 1 x axis'
      magn_1_y_axis:
        value: 'raw_magn_1_y_axis'
        doc: 'Channel 96, Magn 1 y axis'
      magn_1_z_axis:
        value: 'raw_magn_1_z_axis'
        doc: 'Channel 97, Magn 1 z axis'
      adcs_temps_time:
        value: 'raw_adcs_temps_time'
        doc: 'Channel 98, ADCS Temps Time'
      sun_1:
        value: 'raw_sun_1'
        doc: 'Sun 1'
      sun_2:
        value: 'raw_sun_2'
        doc: 'Sun 2'
      sun_3:
        value: 'raw_sun_3'
        doc: 'Sun 3'
      sun_4:
        value: 'raw_sun_4'
        doc: 'Sun 4'
      sun_5:
        value: 'raw_sun_5'
        doc: 'Sun 5'
      sun_6:
        value: 'raw_sun_6'
        doc: 'Sun 6'
      sun_7:
        value: 'raw_sun_7'
        doc: 'Sun 7'
      sun_8:
        value: 'raw_sun_8'
        doc: 'Sun 8'
      sun_9:
        value: 'raw_sun_9'
        doc: 'Sun 9'
      sun_10:
        value: 'raw_sun_10'
        doc: 'Sun 10'
      sun_11:
        value: 'raw_sun_11'
        doc: 'Sun 11'
      sun_12:
        value: 'raw_sun_12'
        doc: 'Sun 12'
      sun_13:
        value: 'raw_sun_13'
        doc: 'Sun 13'
      sun_14:
        value: 'raw_sun_14'
        doc: 'Sun 14'
      sun_15:
        value: 'raw_sun_15'
        doc: 'Sun 15'
      sun_16:
        value: 'raw_sun_16'
        doc: 'Sun 16'
      sun_17:
        value: 'raw_sun_17'
        doc: 'Sun 17'
      sun_18:
        value: 'raw_sun_18'
        doc: 'Sun 18'
      sun_19:
        value: 'raw_sun_19'
        doc: 'Sun 19'
      sun_20:
        value: 'raw_sun_20'
        doc: 'Sun 20'
      sun_21:
        value: 'raw_sun_21'
        doc: 'Sun 21'
      sun_22:
        value: 'raw_sun_22'
        doc: 'Sun 22'
      sun_23:
        value: 'raw_sun_23'
        doc: 'Sun 23'
      sun_24:
        value: 'raw_sun_24'
        doc: 'Sun 24'
  telemetry_request:
    doc: |
      A telemetry request: its identifiers, as norvala-decode names them
      (frame id and cmd).
      Identifiers (offsets 17 to 24): 02 06 ?? ?? 02 21 ?? ??
    instances:
      dump:
        value: '_root.frame_identifier.text + " " + _root.command_identifier.text + " "'
        doc: 'The hex dump of the eight identifier bytes, each byte as two digits and a blank'
      dump_length:
        value: '(_root._io.size - 18 < 8 ? _root._io.size - 18 : 8) * 3'
        doc: 'How much of the dump norvala-decode has: the payload runs from offset 17 to the frame''s last byte but one'
      frame_id:
        value: 'dump.substring(0, dump_length < 11 ? dump_length : 11)'
        doc: 'frame id: the frame identifier''s bytes in hex'
      cmd:
        value: 'dump.substring(12, dump_length < 23 ? dump_length : 23)'
        doc: 'cmd: the command identifier''s bytes in hex'
  camera_chunk:
    doc: |
      A camera chunk: its picture slot, address and length, then 160 pixels of
      10 bits, four in each five bytes, most significant bit first. The chunk
      value of a cam record is not in the frame: norvala-decode counts the
      batch's chunks from 1.
      Identifiers (offsets 17 to 24): 05 06 ?? ?? ?? ?? ?? ??
    seq:
      - id: raw_slot
        type: u1  # offset 25
      - id: raw_address
        type: u4  # offset 26
      - id: raw_length
        type: u4  # offset 30
      - id: pixels
        type: b10  # offset 34
        repeat: expr
        repeat-expr: 160
    instances:
      slot:
        value: 'raw_slot'
        doc: 'The picture slot the chunk belongs to'
      address:
        value: 'raw_address'
        doc: 'Where the chunk''s first pixel lies, times 1.25'
      length:
        value: 'raw_length'
        doc: 'The chunk''s length as the camera gives it'
