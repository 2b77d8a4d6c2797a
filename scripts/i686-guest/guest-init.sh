#!/bin/sh
# The root filesystem's first program: runs the job handed in as a tar on the
# second disk and writes what it leaves in /results as a tar to the third
# disk, then switches the PC off. The job's own output goes to the serial
# console too, which the host keeps.
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root USER=root LOGNAME=root TZ=UTC LANG=C.UTF-8
busybox mount -t proc proc /proc
busybox mount -t sysfs sys /sys
busybox mount -t tmpfs tmp /tmp
mkdir -p /dev/shm /dev/pts /job /results
busybox mount -t tmpfs shm /dev/shm
busybox mount -t devpts devpts /dev/pts
busybox hostname guest

if tar -xf /dev/vdb -C /job 2>/results/job-unpack.log; then
  sh /job/job.sh 2>&1 | tee /results/job.log >/dev/ttyS0
  echo "job ended" >>/results/job.log
else
  echo "guest: the job's tar on /dev/vdb cannot be read" | tee /dev/ttyS0 >>/results/job.log
fi
tar -cf /dev/vdc -C /results . || echo "guest: cannot write the results to /dev/vdc" >/dev/ttyS0
sync
busybox poweroff -f
